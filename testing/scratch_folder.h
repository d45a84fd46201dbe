/*
 * Holds one path, set at construction and unchanged afterwards; the helpers join names to it and
 * go to the disk on each call, so they also see files that other code put there.
 */
#pragma once

// Test help: a folder of one's own under the system's temporary folder ($TMPDIR or /tmp),
// removed with everything in it when the object goes.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& purpose = "scratch") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("dovivod2-" + purpose + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so the pattern must end with them and holds the real
    // name afterwards.
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a temporary folder from " + pattern);
    folder_ = pattern;
  }
  ~ScratchFolder() {
    // With an error code remove_all reports a failed removal instead of throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A copy's destructor would remove the folder while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  std::string write(const std::string& name, const std::string& content) const {
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }
  std::string read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    // Lists one level only, subfolders by name, in no specified order.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
  std::filesystem::path folder_;
};
