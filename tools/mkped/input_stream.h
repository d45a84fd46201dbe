#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An input of the converter read as a stream, a block at a time, so that memory stays
// bounded whatever its size (an endless /dev/zero included): only what a reader asks to look
// ahead at is held. Counts the lines of what has been taken. Raises InputError (no line)
// when the input cannot be read.
class InputStream {
 public:
  static constexpr std::size_t kBlock = 1 << 16;

  // Reads the open descriptor `fd`, named `name` in messages; closes it at the end when
  // `owned`.
  InputStream(int fd, std::string name, bool owned);
  // The given bytes, as if read from a file of that name (for tests and small inputs).
  static std::unique_ptr<InputStream> fromText(std::string_view text, std::string name);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // The next byte (0 to 255) without taking it, or -1 at the end.
  int peek() {
    if (start_ == end_ && !fill(1)) return -1;
    return static_cast<unsigned char>(buffer_[start_]);
  }
  // Takes the next byte (0 to 255), or gives -1 at the end.
  int get() {
    int c = peek();
    if (c >= 0) {
      ++start_;
      if (c == '\n') ++line_;
    }
    return c;
  }
  // Up to `size` bytes from the next one on, not taken; fewer only at the end of the input.
  std::string_view lookAhead(std::size_t size);
  // Takes up to `count` bytes, counting their lines; returns how many there were.
  std::size_t skip(std::size_t count);

  const std::string& name() const { return name_; }
  // The line (from 1) of the next byte.
  std::size_t line() const { return line_; }

 private:
  // Reads until at least `size` bytes wait (or the input ends); whether any byte waits.
  bool fill(std::size_t size);

  int fd_;
  std::string name_;
  bool owned_;
  bool ended_ = false;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;  // the bytes waiting in buffer_
  std::size_t line_ = 1;
};

// The input at `path`, or descriptor `standardInput` for "-" (named "<stdin>"). Raises
// InputError (no line) when it cannot be opened.
std::unique_ptr<InputStream> openInput(const std::string& path, int standardInput);
