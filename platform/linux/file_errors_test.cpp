/*
 * Checks the errno table by itself, then the numbers that real failed opens raise through
 * PosixFileSystem in a simulated directory, and last the faults that SimFileSystem injects. The
 * file system tests compare numbers through raisedNumber, where 0 means that nothing was raised.
 */
#include "platform/linux/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/linux/posix_file_system.h"
#include "platform/run_error.h"
#include "platform/sim/sim_file_system.h"
#include "testing/raised_number.h"

namespace {

TEST(FileErrorNumber, MapsErrnoToTheTrainersNumbers) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {ENAMETOOLONG, 64}, {ENOSPC, 61},    {EDQUOT, 61},
      {EMFILE, 67}, {ENFILE, 67},  {EROFS, 70},        {ETXTBSY, 70},   {ENXIO, 71},
      {EIO, 57},    {EACCES, 75},  {EISDIR, 75},       {EOVERFLOW, 57},
  };
  for (auto [err, number] : cases) EXPECT_EQ(fileErrorNumber(err), number) << err;
  EXPECT_EQ(fileErrorNumber(ENOENT, true), 76);
}

int openError(FileSystem& files, const std::string& path, OpenMode mode) {
  return raisedNumber([&] { files.open(path, mode); });
}

TEST(PosixFileSystem, OpeningFailuresGiveTheirNumbers) {
  SimFileSystem sim;
  PosixFileSystem files(sim.directory());
  sim.writeBytes("present", "x");
  // fileErrorNumber never returns 52, so an empty name is not reported through its table.
  EXPECT_EQ(openError(files, "", OpenMode::Read), 52);
  EXPECT_EQ(openError(files, "absent", OpenMode::Read), 53);
  EXPECT_EQ(openError(files, "no-such-folder/file", OpenMode::Read), 76);
  EXPECT_EQ(openError(files, "no-such-folder/file", OpenMode::Write), 76);
  // Here "present" is a regular file used as a folder, which is a path error (76), not a missing
  // file (53).
  EXPECT_EQ(openError(files, "present/file", OpenMode::Read), 76);
  EXPECT_EQ(openError(files, ".", OpenMode::Read), 75);
  EXPECT_EQ(openError(files, "present", OpenMode::CreateNew), 75);
  // 300 characters exceed the 255 bytes Linux file systems commonly allow for one name.
  EXPECT_EQ(openError(files, std::string(300, 'n'), OpenMode::Write), 64);
  EXPECT_EQ(openError(files, "present", OpenMode::Read), 0);
}

TEST(SimFileSystem, InjectedFaultsHitTheNamedOperationAndPathOnly) {
  SimFileSystem sim;
  // Error 61 strikes after 3 of the 5 bytes, so "abc" stays in the file.
  sim.failOn(SimFileSystem::Operation::Write, "full", 61, 3);
  auto file = sim.open("full", OpenMode::Write);
  const std::uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(raisedNumber([&] { file->write(bytes); }), 61);
  file->close();
  EXPECT_EQ(sim.readBytes("full"), "abc");  // the disk filled up after three bytes
  EXPECT_EQ(sim.hits(SimFileSystem::Operation::Write, "full"), 1);

  auto other = sim.open("other", OpenMode::Write);
  other->write(bytes);
  other->close();
  EXPECT_EQ(sim.readBytes("other"), "abcde");
}

}  // namespace
