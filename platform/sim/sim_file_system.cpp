/*
 * Gives a simulated run real files in a temporary folder of its own, and makes chosen operations
 * fail on demand. failOn records a fault for an operation and a path; open wraps the real file in
 * a FaultyFile, whose calls look in that table before they go on to the real file. A fault that
 * fires is counted for hits and thrown as a RunError. lock and remove pass straight through, and
 * writeBytes, exists, readBytes and listing go to the disk without consulting the faults.
 */
#include "platform/sim/sim_file_system.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/run_error.h"

namespace {
std::string makeTempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dovivod2-sim-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}
}  // namespace

// Holds a reference to the file system that opened it, which must therefore outlive it.
class FaultyFile : public File {
 public:
  FaultyFile(SimFileSystem& owner, std::string path, std::unique_ptr<File> inner)
      : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}

  std::size_t readAt(std::uint64_t position, std::span<std::uint8_t> into) override {
    owner_.maybeFail(SimFileSystem::Operation::Read, path_);
    return inner_->readAt(position, into);
  }
  std::size_t read(std::span<std::uint8_t> into) override {
    owner_.maybeFail(SimFileSystem::Operation::Read, path_);
    return inner_->read(into);
  }
  void write(std::span<const std::uint8_t> bytes) override {
    auto key = std::make_pair(SimFileSystem::Operation::Write, path_);
    auto fault = owner_.faults_.find(key);
    if (fault != owner_.faults_.end()) {
      // With a fault after 10 bytes and 8 already written, a write of 5 puts 2 in the file and
      // then throws, like a disk that fills up midway. The count belongs to this open file: one
      // opened anew starts from 0.
      std::size_t room =
          fault->second.afterBytes > written_ ? fault->second.afterBytes - written_ : 0;
      if (bytes.size() > room) {
        inner_->write(bytes.first(room));
        written_ += room;
        // Throws, since the fault was just found, so the full write below is not reached.
        owner_.maybeFail(SimFileSystem::Operation::Write, path_, written_);
      }
    }
    inner_->write(bytes);
    written_ += bytes.size();
  }
  std::uint64_t length() override {
    owner_.maybeFail(SimFileSystem::Operation::Length, path_);
    return inner_->length();
  }
  void sync() override {
    owner_.maybeFail(SimFileSystem::Operation::Sync, path_);
    inner_->sync();
  }
  void close() override {
    owner_.maybeFail(SimFileSystem::Operation::Close, path_);
    inner_->close();
  }

 private:
  SimFileSystem& owner_;
  std::string path_;
  std::unique_ptr<File> inner_;
  std::size_t written_ = 0;
};

SimFileSystem::SimFileSystem() : root_(makeTempDirectory()), posix_(root_) {}

SimFileSystem::~SimFileSystem() {
  // Folders too: a scenario may keep its callsign file in one.
  std::error_code ignored;
  // The error_code form reports a failed removal without throwing, which matters in a destructor.
  std::filesystem::remove_all(root_, ignored);
}

void SimFileSystem::maybeFail(Operation operation, const std::string& path, std::size_t) {
  auto key = std::make_pair(operation, path);
  auto fault = faults_.find(key);
  if (fault == faults_.end()) return;
  // Counted before the throw. The fault stays in the table, so the same operation on this path
  // fails again next time.
  ++hits_[key];
  throw RunError(fault->second.errorNumber);
}

std::unique_ptr<File> SimFileSystem::open(const std::string& path, OpenMode mode) {
  maybeFail(Operation::Open, path);
  auto file = std::make_unique<FaultyFile>(*this, path, posix_.open(path, mode));
  // Noted after the real open has succeeded, so a failed open leaves no entry.
  opens_.emplace_back(path, mode);
  return file;
}

void SimFileSystem::replace(const std::string& path, std::string_view bytes) {
  // Comes before the real replace, so an injected failure leaves the old contents in place.
  maybeFail(Operation::Replace, path);
  posix_.replace(path, bytes);
}

std::unique_ptr<FileLock> SimFileSystem::lock(const std::string& path) { return posix_.lock(path); }

void SimFileSystem::remove(const std::string& path) { posix_.remove(path); }

void SimFileSystem::failOn(Operation operation, const std::string& path, int errorNumber,
                           std::size_t afterBytes) {
  faults_[{operation, path}] = Fault{errorNumber, afterBytes};
}

int SimFileSystem::hits(Operation operation, const std::string& path) const {
  auto hit = hits_.find({operation, path});
  return hit == hits_.end() ? 0 : hit->second;
}

void SimFileSystem::writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(realPath(path), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

bool SimFileSystem::exists(const std::string& path) const {
  return ::access(realPath(path).c_str(), F_OK) == 0;
}

std::string SimFileSystem::readBytes(const std::string& path) const {
  std::ifstream in(realPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("no such file " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> SimFileSystem::listing() const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(root_.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir gives the names in no set order; sorting makes the listing the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}
