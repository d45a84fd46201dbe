/*
 * Reads a descriptor block by block into one buffer, in which start_ and end_ bound the bytes not
 * yet taken. Reading happens only in fill, called when too few bytes wait; taking bytes just moves
 * start_ and counts newlines. An input made from text is marked as ended from the start, so it
 * never reaches a read.
 */
#include "tools/mkped/input_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/mkped/input_error.h"

InputStream::InputStream(int fd, std::string name, bool owned)
    : fd_(fd), name_(std::move(name)), owned_(owned), buffer_(kBlock) {}

std::unique_ptr<InputStream> InputStream::fromText(std::string_view text, std::string name) {
  auto stream = std::make_unique<InputStream>(-1, std::move(name), false);
  stream->buffer_.assign(text.begin(), text.end());
  stream->end_ = text.size();
  stream->ended_ = true;
  return stream;
}

InputStream::~InputStream() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

bool InputStream::fill(std::size_t size) {
  while (end_ - start_ < size && !ended_) {
    if (start_ > 0) {  // what was taken makes room
      std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
      end_ -= start_;
      start_ = 0;
    }
    // At most what is asked for and one block: the memory stays bounded.
    if (buffer_.size() < end_ + kBlock) buffer_.resize(end_ + kBlock);
    ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw InputError({name_, 0}, std::string("cannot read: ") + std::strerror(errno));
    // The end is remembered, so the descriptor is not read again after it.
    if (got == 0) ended_ = true;
    end_ += static_cast<std::size_t>(got);
  }
  return end_ > start_;
}

std::string_view InputStream::lookAhead(std::size_t size) {
  fill(size);
  // The view points into the buffer, whose bytes a later fill may move, so it must be used before
  // more is read.
  return {buffer_.data() + start_, std::min(size, end_ - start_)};
}

std::size_t InputStream::skip(std::size_t count) {
  std::size_t taken = 0;
  // Asking for one byte at a time lets a long skip pass through the buffer in pieces instead of
  // being held whole.
  while (taken < count && fill(1)) {
    const std::size_t n = std::min(count - taken, end_ - start_);
    const char* from = buffer_.data() + start_;
    line_ += static_cast<std::size_t>(std::count(from, from + n, '\n'));
    start_ += n;
    taken += n;
  }
  return taken;
}

std::unique_ptr<InputStream> openInput(const std::string& path, int standardInput) {
  // Not owned: the descriptor belongs to the caller and stays open.
  if (path == "-") return std::make_unique<InputStream>(standardInput, "<stdin>", false);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw InputError({path, 0}, std::string("cannot open: ") + std::strerror(errno));
  return std::make_unique<InputStream>(fd, path, true);
}
