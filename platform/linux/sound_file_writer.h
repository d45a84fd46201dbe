#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/linux/session_recorder.h"

struct sf_private_tag;  // libsndfile's handle (SNDFILE)

// A recording could not be started: the message says which file and why, for the user.
class RecordingRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a recording can be written under `path`: its extension, in any case, is one of
// those below.
bool isSoundFileName(const std::string& path);

// A recording on disk: 16-bit mono frames through libsndfile, in the format the file's
// extension names (.wav, .flac or .ogg), and an optional label track of tab-separated start,
// end and text, as sound editors import it.
//
// Both files are created new, with the first sound: a session that never sends one leaves
// none. An existing file is refused at construction and never touched. What a program
// killed at any moment leaves plays, and holds, by the format: a WAV file every frame up to
// the last commit (its header is brought up to date then); a FLAC file every frame but the
// last block of 4096 (85 ms), with its length left unknown in the header; an Ogg file every
// Ogg page written, all but the last seconds (one page holds up to 255 Vorbis packets: at
// most 5.5 s at 48 kHz, 6 s at 44.1 kHz). A
// failing write stops the recording, not the trainer: failure() then says why.
class SoundFileWriter : public RecordingSink {
 public:
  // Raises RecordingRefused when a file exists or cannot be created (tried, and removed at
  // once).
  SoundFileWriter(const std::string& path, unsigned sampleRate, const std::string& labelsPath);
  ~SoundFileWriter() override;
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  void writeFrames(std::span<const std::int16_t> frames) override;
  void writeLabel(double startSeconds, double endSeconds, std::string_view text) override;
  void commit() override;

  // Empty while all went well; otherwise what stopped the recording.
  const std::string& failure() const { return failure_; }

 private:
  void fail(const std::string& what);
  // Creates both files, once; false when the recording has stopped.
  bool open();

  std::string path_;
  std::string labelsPath_;
  unsigned sampleRate_;
  int format_;  // libsndfile's
  sf_private_tag* sound_ = nullptr;
  std::FILE* labels_ = nullptr;
  std::string failure_;
};
