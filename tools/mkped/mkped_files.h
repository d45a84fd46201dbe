#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The converter's file handling over POSIX calls (EINTR retried).

// An output that could not be written; the message names the file and the cause.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole content of the file at `path`, or of descriptor 0 for "-". Raises InputError
// (no line) when it cannot be opened or read, a folder included.
std::string readInput(const std::string& path, int standardInput = 0);

// Replaces the file at `path` by `bytes` in one step: writes a temporary file beside it,
// flushes it to the disk and renames it over `path`. On any failure the temporary file is
// removed, `path` is left as it was, and OutputError is raised. The new file gets the
// permissions of a newly created file (0666 less the umask).
void replaceFile(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to the open descriptor `fd`; raises OutputError naming `name`.
void writeAll(int fd, std::string_view bytes, const std::string& name);

// Whether the two paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b);
