#pragma once

#include <sys/stat.h>

#include <string>

// The folder a path names its file in: "." for a bare name, "/" for a file at the root.
inline std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether that folder is there (a missing file in a missing folder is another error).
inline bool folderExists(const std::string& path) {
  struct stat info {};
  return ::stat(folderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
