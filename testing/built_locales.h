#pragma once

// Test help: UTF-8 locales built with localedef into a folder of their own, for machines that
// lack them. A program finds them with LOCPATH set to folder().

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"

class BuiltLocales {
 public:
  // Builds "it_IT" as it_IT.UTF-8, and so on; missing() names those localedef could not build
  // (no locale sources on the machine).
  explicit BuiltLocales(const std::vector<std::string>& languages) {
    for (const std::string& language : languages) {
      const std::string name = language + ".UTF-8";
      const std::string command =
          "localedef -i " + language + " -f UTF-8 '" + scratch_.path(name) + "' >/dev/null 2>&1";
      // localedef exits 1 for mere warnings; the locale is there when its files are.
      (void)std::system(command.c_str());
      if (!std::filesystem::exists(scratch_.folder() / name / "LC_NUMERIC")) missing_ += name + " ";
    }
  }

  const std::string& missing() const { return missing_; }
  std::string folder() const { return scratch_.folder().string(); }

 private:
  ScratchFolder scratch_{"locales"};
  std::string missing_;
};
