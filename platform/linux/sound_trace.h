#pragma once

#include <cstdio>
#include <string>

// A diagnostic record of what the audio thread saw and did (stream states, delay, avail,
// writes, recoveries), for finding why sound went missing on a given device. Off unless the
// environment names a file in DOVIVOD2_SOUND_TRACE; it never writes to the terminal.
// One thread writes to it (the audio thread); lines carry milliseconds since it was opened.
class SoundTrace {
 public:
  SoundTrace();
  ~SoundTrace();
  SoundTrace(const SoundTrace&) = delete;
  SoundTrace& operator=(const SoundTrace&) = delete;

  bool on() const { return file_ != nullptr; }
  // Writes one line in the manner of printf; does nothing when the trace is off.
  void note(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* file_ = nullptr;
  long long startNanoseconds_ = 0;
};
