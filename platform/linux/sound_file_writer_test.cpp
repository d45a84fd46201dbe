// The recording on disk, read back by libsndfile and soxi, after a normal end and a kill.

#include "platform/linux/sound_file_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"

namespace {

constexpr unsigned kRate = 48000;

// Two seconds of a 750 Hz tone keyed on and off, as a sending sounds, then a second of
// silence.
std::vector<std::int16_t> sending(int seed) {
  std::vector<std::int16_t> frames(3 * kRate);
  for (std::size_t i = 0; i < 2 * kRate; ++i)
    if ((i / 4800 + static_cast<std::size_t>(seed)) % 3 != 2)
      frames[i] = static_cast<std::int16_t>(
          8000 * std::sin(2 * M_PI * 750 * static_cast<double>(i) / kRate));
  return frames;
}

// Writes `answers` sendings with a commit after each, as the session does after each answer.
void record(SoundFileWriter& writer, int answers) {
  for (int n = 0; n < answers; ++n) {
    writer.writeFrames(sending(n));
    writer.writeLabel(3.0 * n, 3.0 * n + 2, "K1ABC: K1ABC (0 errors)");
    writer.commit();
  }
}

struct ReadBack {
  bool opened = false;
  std::vector<std::int16_t> frames;
};

ReadBack readBack(const std::string& path) {
  ReadBack out;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return out;
  out.opened = info.samplerate == static_cast<int>(kRate) && info.channels == 1;
  std::vector<std::int16_t> block(4096);
  for (sf_count_t n; (n = sf_read_short(file, block.data(), 4096)) > 0;)
    out.frames.insert(out.frames.end(), block.begin(), block.begin() + n);
  sf_close(file);
  return out;
}

bool haveSoxi() { return std::system("command -v soxi >/dev/null 2>&1") == 0; }

// What soxi makes of the file: its sample count, or "" when it cannot read it.
std::string soxiSamples(const std::string& path) {
  const std::string command = "soxi -s '" + path + "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char text[64];
    while (std::fgets(text, sizeof text, pipe)) out += text;
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

struct Format {
  const char* extension;
  bool lossless;
  std::size_t lostToAKill;  // frames a kill may lose after the last commit, at most
};
const Format kFormats[] = {{"wav", true, 0}, {"flac", true, 4096}, {"ogg", false, 255 * 1024}};

TEST(SoundFileWriter, EveryFormatReadsBackWholeAfterANormalEnd) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    ScratchFolder folder("sound");
    const std::string path = folder.path(std::string("s.") + format.extension);
    {
      SoundFileWriter writer(path, kRate, folder.path("s.txt"));
      record(writer, 5);
      EXPECT_EQ(writer.failure(), "");
    }
    const ReadBack back = readBack(path);
    ASSERT_TRUE(back.opened);
    ASSERT_EQ(back.frames.size(), 5 * 3 * kRate);
    if (format.lossless) {
      for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(std::equal(back.frames.begin() + n * 3 * kRate,
                               back.frames.begin() + (n + 1) * 3 * kRate, sending(n).begin()))
            << "sending " << n;
    }
    const std::string labels = folder.read("s.txt");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), '\n'), 5) << labels;
    EXPECT_EQ(labels.substr(0, 18), "0.000000\t2.000000\t");
    if (haveSoxi()) {
      EXPECT_EQ(soxiSamples(path), std::to_string(5 * 3 * kRate));
    }
  }
}

// Killed after the third answer, with half a sending more written: the file opens and holds
// what the format keeps.
TEST(SoundFileWriter, AKilledSessionLeavesAFileThatReadsInEveryFormat) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    ScratchFolder folder("sound");
    const std::string path = folder.path(std::string("k.") + format.extension);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SoundFileWriter writer(path, kRate, "");
      record(writer, 3);
      const std::vector<std::int16_t> more = sending(3);
      writer.writeFrames(std::span(more).first(kRate));
      ::_exit(0);  // no destructor: as a kill -9
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const ReadBack back = readBack(path);
    ASSERT_TRUE(back.opened);
    const std::size_t committed = 3 * 3 * kRate;
    EXPECT_GE(back.frames.size() + format.lostToAKill, committed);
    EXPECT_LE(back.frames.size(), committed + kRate);
    if (haveSoxi()) {
      EXPECT_NE(soxiSamples(path), "");
    }
  }
}

TEST(SoundFileWriter, FilesAreMadeWithTheFirstSoundAndAnExistingOneIsRefusedUntouched) {
  ScratchFolder folder("sound");
  {
    SoundFileWriter writer(folder.path("s.ogg"), kRate, folder.path("s.txt"));
    writer.commit();
    EXPECT_TRUE(folder.names().empty());  // a session that sent nothing leaves nothing
    writer.writeFrames(sending(0));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"s.ogg", "s.txt"}));
  }
  folder.write("old.wav", "mine");
  folder.write("old.txt", "mine too");
  EXPECT_THROW(SoundFileWriter(folder.path("old.wav"), kRate, ""), RecordingRefused);
  EXPECT_THROW(SoundFileWriter(folder.path("new.wav"), kRate, folder.path("old.txt")),
               RecordingRefused);
  EXPECT_THROW(SoundFileWriter(folder.path("none/new.wav"), kRate, ""), RecordingRefused);
  EXPECT_EQ(folder.read("old.wav"), "mine");
  EXPECT_EQ(folder.read("old.txt"), "mine too");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"old.txt", "old.wav", "s.ogg", "s.txt"}));

  // A file that appears before the first sound stops the recording, and stays as it was.
  SoundFileWriter writer(folder.path("late.wav"), kRate, "");
  folder.write("late.wav", "theirs");
  writer.writeFrames(sending(0));
  EXPECT_NE(writer.failure().find("late.wav exists already"), std::string::npos)
      << writer.failure();
  EXPECT_EQ(folder.read("late.wav"), "theirs");
}

}  // namespace
