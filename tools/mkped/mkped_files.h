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

// Replaces the file at `path` by `bytes` in one step: writes a temporary file beside it,
// flushes it to the disk and renames it over `path`. A symbolic link is written through to
// the regular file it names; a path that names anything else (a device, a FIFO, a folder, a
// link to nothing) is refused with OutputError and left alone. On any failure the temporary
// file is removed, the file is left as it was, and OutputError is raised. The new file gets
// the permissions of a newly created file (0666 less the umask).
void replaceFile(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to the open descriptor `fd`; raises OutputError naming `name`.
void writeAll(int fd, std::string_view bytes, const std::string& name);

// Whether the two paths name the same existing file (by device and inode, through links).
bool sameFile(const std::string& a, const std::string& b);
// Whether the open descriptor is the existing file at `path`.
bool sameFile(int fd, const std::string& path);
