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

// A recording on disk: 16-bit mono frames through libsndfile, in the format the file's
// extension names (.wav, .flac or .ogg), and an optional label track of tab-separated start,
// end and text, as sound editors import it.
//
// Both files are created new; an existing one is refused and never touched. After each
// commit the sound file's header describes every frame written, so that a program killed
// at any moment leaves a file that plays. A failing write stops the recording, not the
// trainer: failure() then says why.
class SoundFileWriter : public RecordingSink {
 public:
  // Raises RecordingRefused when a file exists or cannot be created.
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

  std::string path_;
  sf_private_tag* sound_ = nullptr;
  std::FILE* labels_ = nullptr;
  std::string failure_;
};
