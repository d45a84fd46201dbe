/*
 * Appends time-stamped lines to a file chosen through the environment, with file_ as the one
 * switch: while it is null, note and the destructor do nothing.
 */
#include "platform/linux/sound_trace.h"

#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {
long long monotonicNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}
}  // namespace

SoundTrace::SoundTrace() {
  const char* path = std::getenv("DOVIVOD2_SOUND_TRACE");
  if (path == nullptr || *path == '\0') return;
  // A failed open leaves file_ null, which is the same as off.
  file_ = std::fopen(path, "a");
  startNanoseconds_ = monotonicNanoseconds();
}

SoundTrace::~SoundTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

void SoundTrace::note(const char* format, ...) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%10.3f ",
               static_cast<double>(monotonicNanoseconds() - startNanoseconds_) / 1e6);
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
  std::fputc('\n', file_);
  // Flushing per line keeps finished lines if the process crashes.
  std::fflush(file_);
}
