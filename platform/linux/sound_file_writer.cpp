#include "platform/linux/sound_file_writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The libsndfile format for the file's extension, or 0.
int formatFor(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return 0;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (extension == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (extension == "ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  return 0;
}

}  // namespace

bool isSoundFileName(const std::string& path) { return formatFor(path) != 0; }

namespace {

// Creates a file that does not exist yet; -1 with errno set otherwise.
int createNew(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string refusal(const std::string& path, int error) {
  if (error == EEXIST) return path + " exists already; a recording never overwrites a file";
  return path + " cannot be created (" + std::strerror(error) + ")";
}

// Whether `path` could be created now: made and removed at once, so that a start refused
// later leaves nothing behind. 0, or the errno of the failure.
int creationError(const std::string& path) {
  const int fd = createNew(path);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}

}  // namespace

SoundFileWriter::SoundFileWriter(const std::string& path, unsigned sampleRate,
                                 const std::string& labelsPath)
    : path_(path), labelsPath_(labelsPath), sampleRate_(sampleRate), format_(formatFor(path)) {
  if (format_ == 0) throw RecordingRefused(path + ": not a .wav, .flac or .ogg file");
  if (!labelsPath.empty()) {
    if (const int error = creationError(labelsPath))
      throw RecordingRefused(refusal(labelsPath, error));
  }
  if (const int error = creationError(path)) throw RecordingRefused(refusal(path, error));
}

SoundFileWriter::~SoundFileWriter() {
  if (sound_) sf_close(sound_);
  if (labels_) std::fclose(labels_);
}

bool SoundFileWriter::open() {
  if (sound_) return true;
  if (!failure_.empty()) return false;
  int labelsFd = -1;
  if (!labelsPath_.empty()) {
    labelsFd = createNew(labelsPath_);
    if (labelsFd < 0) {
      fail(refusal(labelsPath_, errno));
      return false;
    }
  }
  const int fd = createNew(path_);
  if (fd < 0) {
    const int error = errno;
    if (labelsFd >= 0) {
      ::close(labelsFd);
      ::unlink(labelsPath_.c_str());
    }
    fail(refusal(path_, error));
    return false;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate_);
  info.channels = 1;
  info.format = format_;
  sound_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!sound_) {
    const std::string why = sf_strerror(nullptr);
    ::close(fd);
    ::unlink(path_.c_str());
    if (labelsFd >= 0) {
      ::close(labelsFd);
      ::unlink(labelsPath_.c_str());
    }
    fail(path_ + " cannot be written (" + why + ")");
    return false;
  }
  if (labelsFd >= 0) labels_ = ::fdopen(labelsFd, "w");
  return true;
}

void SoundFileWriter::fail(const std::string& what) {
  if (failure_.empty()) failure_ = "the recording " + path_ + " stopped: " + what;
}

void SoundFileWriter::writeFrames(std::span<const std::int16_t> frames) {
  if (!failure_.empty() || frames.empty() || !open()) return;
  const auto count = static_cast<sf_count_t>(frames.size());
  if (sf_write_short(sound_, frames.data(), count) != count) fail(sf_strerror(sound_));
}

void SoundFileWriter::writeLabel(double startSeconds, double endSeconds, std::string_view text) {
  if (!failure_.empty() || !open() || !labels_) return;
  if (std::fprintf(labels_, "%.6f\t%.6f\t%.*s\n", startSeconds, endSeconds,
                   static_cast<int>(text.size()), text.data()) < 0)
    fail(std::string("labels: ") + std::strerror(errno));
}

void SoundFileWriter::commit() {
  if (!failure_.empty() || !sound_) return;
  // Only a WAV header can be brought up to date in the middle of the file: in an Ogg file
  // each update would begin a new logical stream (that no reader takes) and leak the
  // encoder's state, and libsndfile writes a FLAC file's length only when it closes it.
  if ((format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
    sf_command(sound_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  if (labels_ && std::fflush(labels_) != 0) fail(std::string("labels: ") + std::strerror(errno));
}
