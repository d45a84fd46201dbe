// Start-up cost of the callsign file against its size: open, record count and one draw, for
// an 80-byte file and for a sparse file of several gigabytes. Only the length is asked for
// at open and one record is read per draw, so both should take the same time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "files/callsign_file.h"
#include "platform/linux/posix_file_system.h"
#include "testing/scratch_folder.h"

namespace {

// A file of `bytes` bytes, all holes except one sendable record where the first draw of an
// unseeded random source lands.
class CallsignFixture {
 public:
  explicit CallsignFixture(std::int64_t bytes) {
    path_ = scratch_.path("calls.ped");
    const int fd = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) throw std::runtime_error("cannot size file");
    RandomSource first;
    const std::int64_t count = bytes / 80;
    const auto r = static_cast<std::int64_t>(double{first.nextUnit()} * double(count)) + 1;
    std::string record;
    for (int k = 0; k < 5; ++k) record += std::string("DL1ABC      \0\0\0\0", 16);
    if (::pwrite(fd, record.data(), 80, (r - 1) * 80) != 80) throw std::runtime_error("pwrite");
    ::close(fd);
  }
  const std::string& path() const { return path_; }

 private:
  ScratchFolder scratch_{"bench"};
  std::string path_;
};

void openCountAndDraw(benchmark::State& state) {
  const CallsignFixture fixture(state.range(0));
  PosixFileSystem files;
  for (auto _ : state) {
    RandomSource random;
    CallsignFile callsigns(files, random);
    callsigns.open(fixture.path());
    benchmark::DoNotOptimize(callsigns.recordCount());
    std::string callsign = callsigns.drawCallsign();
    benchmark::DoNotOptimize(callsign);
    callsigns.close();
    if (callsign != "DL1ABC") state.SkipWithError("the draw missed the written record");
  }
  state.counters["records"] = static_cast<double>(state.range(0) / 80);
}

BENCHMARK(openCountAndDraw)->Arg(80)->Arg(std::int64_t{8} << 30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
