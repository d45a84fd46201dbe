/*
 * Tests the converter in three layers: its parts called directly, runMkped called in this process
 * with a scratch folder, and the built program started through a shell. The PedRecords test pins
 * the record layout down with literal slots; the run tests then use pedRecords to make the bytes
 * they expect, so a layout fault should be looked for there first. The MkpedRun fixture collects
 * messages over all runs of a test, so a test that searches them after a second run clears them in
 * between.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "testing/scratch_folder.h"
#include "tools/mkped/callsign_collector.h"
#include "tools/mkped/input_error.h"
#include "tools/mkped/input_stream.h"
#include "tools/mkped/mkped_options.h"
#include "tools/mkped/mkped_run.h"
#include "tools/mkped/ped_records.h"
#include "tools/mkped/plain_list.h"

namespace {

TEST(SendableCallsign, UpperCasesAndKeepsOnlySlashDigitsAndLetters) {
  // An empty expected text means that the candidate is refused. The length 6 keeps the zero byte
  // inside its candidate, which would otherwise end as an acceptable "DL2". "\xC4" is a literal of
  // its own because the hex escape would also swallow the "B1C" after it.
  const struct {
    std::string candidate, expected;
  } cases[] = {
      {"dl2xyz", "DL2XYZ"},
      {"VK2/G4abc", "VK2/G4ABC"},
      {"A", "A"},
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},  // 12: the whole slot
      {"ABCDEFGHIJKLM", ""},             // 13
      {"", ""},
      {"DL2-XYZ", ""},
      {"DL2:XYZ", ""},  // the trainer has codes 58 to 64, but no callsign uses them
      {"DL2XYZ?", ""},
      {std::string("DL2\0XY", 6), ""},
      {"\xC4"
       "B1C",
       ""},  // not ASCII: not upper-cased, not sendable
      {"DL2 XY", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sendableCallsign(c.candidate), c.expected) << "candidate \"" << c.candidate << "\"";
  }
}

// One list holds all the line forms together, so the line numbers checked at the end also prove
// that skipped lines are counted.
TEST(PlainList, TakesTheFirstWordOfLinesAndSkipsCommentsAndBlankLines) {
  const std::string list =
      "\xEF\xBB\xBF#\n"  // a byte order mark before the comment
      "# Release 2023.05.02.00\n"
      "\n"
      "dl2xyz\n"
      "K1ABC  second word ignored\n"
      "  W1AW\n"
      "DL2XYZ\n"           // repeat, after upper-casing
      "AB-CD\n"            // line 8
      "TOOLONGCALLSIGN\n"  // line 9
      "   \t \n"
      "VK2/G4ABC\n"
      "\tOH2BH\r\n"
      "  #not a comment start but a comment word\n"
      "9A1A";  // no line end at the end
  CallsignCollector collector;
  readPlainList(list, "list.txt", collector);

  EXPECT_EQ(collector.callsigns().strings(),
            (std::vector<std::string>{"DL2XYZ", "K1ABC", "W1AW", "VK2/G4ABC", "OH2BH", "9A1A"}));
  EXPECT_EQ(collector.duplicateCount(), 1u);
  ASSERT_EQ(collector.rejectedCount(), 2u);
  EXPECT_EQ(collector.firstRejections()[0].place.name, "list.txt");
  EXPECT_EQ(collector.firstRejections()[0].place.line, 8u);
  EXPECT_EQ(collector.firstRejections()[0].text, "AB-CD");
  EXPECT_EQ(collector.firstRejections()[1].place.line, 9u);
}

// Lines are read one at a time; the line numbers run on across blocks, and a line longer than
// any list's (a binary file, /dev/zero) is refused by its number instead of being held.
TEST(PlainList, ReadsLineByLineAndRefusesAnEndlessLine) {
  std::string list;
  while (list.size() < 3 * InputStream::kBlock) list += "W1AW\n";
  // Each line so far is 5 bytes with its line end, so the division gives their exact number. "A-1"
  // is then line lines + 1 and the overlong one lines + 2.
  const std::size_t lines = list.size() / 5;
  list += "A-1\n" + std::string(kLongestListLine + 1, 'x') + "\nK1ABC\n";
  CallsignCollector collector;
  try {
    readPlainList(list, "list.txt", collector);
    // Reached only when nothing was thrown; without it the test would pass a reader that accepts
    // the line.
    ADD_FAILURE() << "the endless line was read";
  } catch (const InputError& error) {
    EXPECT_EQ(error.place().line, lines + 2);
    EXPECT_EQ(std::string(error.what()), "list.txt:" + std::to_string(lines + 2) +
                                             ": line longer than 65536 bytes: not a callsign list");
  }
  // The collector keeps what it took before the error, which is what lets a run report rejections
  // ahead of the failure.
  ASSERT_EQ(collector.rejectedCount(), 1u);
  EXPECT_EQ(collector.firstRejections()[0].place.line, lines + 1);

  CallsignCollector longest;  // a line of just the limit is still a line
  // "W1AW " is 5 bytes and the blanks fill up the rest, so the line is exactly kLongestListLine
  // long without its line end. K1ABC shows that reading goes on after it.
  readPlainList("W1AW " + std::string(kLongestListLine - 5, ' ') + "\nK1ABC", "l", longest);
  EXPECT_EQ(longest.callsigns().strings(), (std::vector<std::string>{"W1AW", "K1ABC"}));
}

TEST(CallsignCollector, KeepsRepeatsOnlyWhenAskedAndNamesTheFirstFewRejections) {
  CallsignCollector keeping(true);
  // The text is lower case, so the three entries expected below also show that add upper-cases
  // what it keeps.
  for (std::size_t line = 1; line <= 3; ++line) keeping.add("w1aw", {"a", line});
  EXPECT_EQ(keeping.callsigns().strings(), (std::vector<std::string>{"W1AW", "W1AW", "W1AW"}));
  EXPECT_EQ(keeping.duplicateCount(), 0u);

  CallsignCollector collector;
  for (std::size_t line = 1; line <= 8; ++line)
    collector.add("bad-" + std::to_string(line), {"a", line});
  EXPECT_EQ(collector.rejectedCount(), 8u);
  ASSERT_EQ(collector.firstRejections().size(), CallsignCollector::kKeptRejections);
  // Each text was added with its own number as the line, so the last one held has the line
  // kKeptRejections only if the first ones are kept and later ones are just counted.
  EXPECT_EQ(collector.firstRejections().back().place.line, CallsignCollector::kKeptRejections);
}

// Through many growths of the set that finds repeats: every repeat is found, whatever its
// length (1 to 12 characters), and the callsigns stay in the order first met.
TEST(CallsignCollector, FindsEveryRepeatAmongManyCallsigns) {
  const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/";
  // Writes n in base 37 with the lowest digit first, after a "K". The bound is worked out anew
  // from what is left of n after each division: 7919 gives "K1T5", stopping when n is 0. Different
  // numbers can give the same text, as 0 and 407 both give "K0".
  auto callsignOf = [&](std::size_t n) {
    std::string text = "K";
    for (std::size_t k = 0; k < 1 + n % 11; ++k, n /= 37) text += digits[n % 37];
    return text;
  };
  constexpr std::size_t kCount = 100000;
  // The second round adds the same texts again, so it must bring nothing but repeats, whatever
  // size the set has grown to.
  CallsignCollector collector;
  for (std::size_t round = 0; round < 2; ++round)
    for (std::size_t n = 0; n < kCount; ++n) collector.add(callsignOf(n * 7919), {"a", n + 1});
  // The expected order is worked out with a std::set, independently of the collector, because
  // repeats occur within the first round too.
  std::set<std::string> distinct;
  std::vector<std::string> firstMet;
  for (std::size_t n = 0; n < kCount; ++n)
    if (distinct.insert(callsignOf(n * 7919)).second) firstMet.push_back(callsignOf(n * 7919));
  EXPECT_EQ(collector.callsigns().strings(), firstMet);
  // All generated texts are usable callsigns, so each of the 2 * kCount additions is either a
  // first meeting or a repeat.
  EXPECT_EQ(collector.duplicateCount(), 2 * kCount - firstMet.size());
  EXPECT_EQ(collector.callsigns()[0], "K0");
  EXPECT_EQ(collector.callsigns()[firstMet.size() - 1].size(), firstMet.back().size());
}

// The slot texts of a record file, in file order.
std::vector<std::string> slotTexts(const std::string& bytes) {
  // The texts keep their padding, so a comparison also checks the blanks. An incomplete slot at
  // the end would be left out, so the caller checks the size first.
  std::vector<std::string> texts;
  for (std::size_t at = 0; at + kSlotBytes <= bytes.size(); at += kSlotBytes) {
    texts.push_back(bytes.substr(at, kCallsignBytes));
  }
  return texts;
}

TEST(PedRecords, FillsWholeRecordsAndCompletesTheLastFromTheStartOfTheList) {
  const std::vector<std::string> all = {"A1", "B2", "C3", "D4", "E5", "F6",
                                        "G7", "H8", "I9", "J0", "K1"};
  // The cases cover a list gone through several times for one record (1 and 2), a full record with
  // nothing to complete (5), and a last record that starts with one callsign of its own (6 and
  // 11).
  const struct {
    std::size_t count;
    std::vector<std::string> slots;
  } cases[] = {
      {1, {"A1", "A1", "A1", "A1", "A1"}},
      {2, {"A1", "B2", "A1", "B2", "A1"}},
      {5, {"A1", "B2", "C3", "D4", "E5"}},
      {6, {"A1", "B2", "C3", "D4", "E5", "F6", "A1", "B2", "C3", "D4"}},
      {11,
       {"A1", "B2", "C3", "D4", "E5", "F6", "G7", "H8", "I9", "J0", "K1", "A1", "B2", "C3", "D4"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> callsigns(all.begin(), all.begin() + c.count);
    const std::string bytes = pedRecords(callsigns);
    // For 11 callsigns there are 15 slots, so 15 / 5 * 80 = 240 bytes.
    ASSERT_EQ(bytes.size(), c.slots.size() / kSlotsPerRecord * kRecordBytes) << c.count;
    std::vector<std::string> padded;
    // Every name here has 2 characters, so 10 blanks bring it to the 12 of the callsign field.
    for (const std::string& s : c.slots) padded.push_back(s + std::string(10, ' '));
    EXPECT_EQ(slotTexts(bytes), padded) << c.count << " callsigns";
    // Starts behind the first callsign and moves on by a whole slot, so it meets bytes 12, 28, 44
    // and so on.
    for (std::size_t at = kCallsignBytes; at < bytes.size(); at += kSlotBytes) {
      EXPECT_EQ(bytes.substr(at, 4), "    ") << "companion field at byte " << at;
    }
  }
  // A callsign of 12 characters needs no padding, so the only blanks after it are the companion
  // field.
  EXPECT_EQ(pedRecords({"ABCDEFGHIJKL"}).substr(0, 16), "ABCDEFGHIJKL    ");
}

TEST(MkpedOptions, ReadsOutputInputsAndFlags) {
  // Inputs stand on both sides of the options to show that their place does not matter and their
  // order is kept.
  MkpedOptions o = parseMkpedOptions({"a.txt", "-o", "out.ped", "--keep-duplicates", "b.adi"});
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.txt", "b.adi"}));
  EXPECT_EQ(o.output, "out.ped");
  EXPECT_TRUE(o.keepDuplicates);

  EXPECT_EQ(parseMkpedOptions({"-oout.ped", "a"}).output, "out.ped");
  EXPECT_EQ(parseMkpedOptions({"--output=x.ped", "a"}).output, "x.ped");
  // After "--" even "-o" is an input, and no output name is looked for behind it.
  EXPECT_EQ(parseMkpedOptions({"--", "-o", "-"}).inputs, (std::vector<std::string>{"-o", "-"}));
  EXPECT_TRUE(parseMkpedOptions({"--help"}).help);
  EXPECT_TRUE(parseMkpedOptions({"--version"}).version);
  EXPECT_TRUE(parseMkpedOptions({"a"}).output.empty());

  // In order: nothing at all, an output but no input, -o without its name, an unknown option, two
  // outputs, and an empty output name.
  const std::vector<std::vector<std::string>> wrong = {{},
                                                       {"-o", "x.ped"},
                                                       {"a", "-o"},
                                                       {"a", "-x"},
                                                       {"a", "-o", "x", "-o", "y"},
                                                       {"--output=", "a"}};
  for (const auto& args : wrong) {
    EXPECT_THROW(parseMkpedOptions(args), UsageError) << ::testing::PrintToString(args);
  }
}

// Runs the converter with standard output going to a file of the scratch folder.
struct MkpedRun : ::testing::Test {
  // GoogleTest makes a new fixture for each test, so the folder and the streams start empty every
  // time.
  ScratchFolder folder;
  std::ostringstream text, messages;

  int run(std::vector<std::string> args, const std::string& standardOutputName = "stdout") {
    // The file is made even when a run writes nothing to it, which is why "stdout" appears in the
    // expected folder listings. It is cut to nothing at each run, so it shows the last run only.
    // As a regular file it is no terminal, and records may go to it.
    int out = ::open(folder.path(standardOutputName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard input is -1, an invalid descriptor, so tests that read "-" have to start the
    // program itself.
    int status = runMkped(args, {text, messages, -1, out});
    ::close(out);
    return status;
  }
};

TEST_F(MkpedRun, WritesTheRecordsOfAllInputsAndLeavesNoTemporaryFile) {
  const std::string list = folder.write("list.txt", "# calls\nk1abc\nOH2BH\nbad-one\n");
  const std::string log =
      folder.write("log.ADI", "head\n<EOH>\n<CALL:4>W1AW<EOR><CALL:5>K1ABC<EOR>\n");
  ASSERT_EQ(run({list, log, "-o", folder.path("out.ped")}), kMkpedExitWritten) << messages.str();

  EXPECT_EQ(folder.read("out.ped"), pedRecords({"K1ABC", "OH2BH", "W1AW"}));
  // The full listing is compared, so a temporary file left by the replacement would show up under
  // any name.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"list.txt", "log.ADI", "out.ped", "stdout"}));
  EXPECT_EQ(folder.read("stdout"), "");
  EXPECT_NE(messages.str().find("list.txt:4: rejected \"bad-one\""), std::string::npos)
      << messages.str();
  EXPECT_NE(messages.str().find("3 callsigns in 1 record written to " + folder.path("out.ped") +
                                "; 1 repeat dropped; 1 rejected"),
            std::string::npos)
      << messages.str();
}

TEST_F(MkpedRun, WritesToStandardOutputAndKeepsRepeatsWhenAsked) {
  const std::string list = folder.write("list.txt", "DL2XYZ\ndl2xyz\n");
  ASSERT_EQ(run({"--keep-duplicates", list}), kMkpedExitWritten) << messages.str();
  EXPECT_EQ(folder.read("stdout"), pedRecords({"DL2XYZ", "DL2XYZ"}));
}

TEST_F(MkpedRun, ReadsAnAdifLogByItsContentWhateverItsName) {
  // Neither the name nor the case of the tags points to ADIF in capitals. Read as a plain list,
  // both lines would be rejected for their first word.
  const std::string log = folder.write("export.txt", "<call:4>W1AW<eor>\n<call:5>OH2BH<eor>\n");
  ASSERT_EQ(run({log}), kMkpedExitWritten) << messages.str();
  EXPECT_EQ(folder.read("stdout"), pedRecords({"W1AW", "OH2BH"}));
}

TEST_F(MkpedRun, NamesTheFirstFewRejectedLinesAndCountsTheRest) {
  const std::string list = folder.write("l.txt", "A-1\nA-2\nA-3\nOK1\nA-4\nA-5\nA-6\nA-7\n");
  ASSERT_EQ(run({list}), kMkpedExitWritten);
  const std::string m = messages.str();
  EXPECT_NE(m.find("l.txt:6: rejected \"A-5\""), std::string::npos) << m;
  EXPECT_EQ(m.find("A-6"), std::string::npos) << m;
  EXPECT_NE(m.find("... and 2 more rejected"), std::string::npos) << m;
  EXPECT_NE(m.find("; 7 rejected"), std::string::npos) << m;
}

TEST_F(MkpedRun, FailsWithoutWritingWhenNoCallsignIsUsable) {
  // The file has a comment, a blank line and a word that is rejected, so it is not empty and still
  // gives no callsign.
  const std::string list = folder.write("empty.txt", "# only a comment\n\n+++\n");
  EXPECT_EQ(run({list, "-o", folder.path("out.ped")}), kMkpedExitFailed);
  EXPECT_NE(messages.str().find("no usable callsign"), std::string::npos) << messages.str();
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"empty.txt", "stdout"}));

  EXPECT_EQ(run({folder.write("nothing.txt", "")}), kMkpedExitFailed);
  EXPECT_EQ(folder.read("stdout"), "");
}

TEST_F(MkpedRun, LeavesTheOldOutputAsItWasWhenAnInputFails) {
  folder.write("out.ped", "old content");
  const std::string list = folder.write("list.txt", "W1AW\n");
  // The last field announces 5 characters but only 4 are left. The first record is complete, so
  // the run fails after callsigns from both inputs have already been taken.
  const std::string log = folder.write("log.adi", "<CALL:4>K1AB<EOR>\n<CALL:5>OH2B");
  EXPECT_EQ(run({list, log, "-o", folder.path("out.ped")}), kMkpedExitFailed);
  EXPECT_NE(messages.str().find(log + ":2: ADIF field <CALL:5> runs past the end"),
            std::string::npos)
      << messages.str();
  EXPECT_EQ(folder.read("out.ped"), "old content");

  // Cleared so that the next search cannot find text of the run before.
  messages.str("");
  EXPECT_EQ(run({list, folder.path("missing.txt"), "-o", folder.path("out.ped")}),
            kMkpedExitFailed);
  EXPECT_NE(messages.str().find(folder.path("missing.txt") + ": cannot open: No such file"),
            std::string::npos)
      << messages.str();
  EXPECT_EQ(folder.read("out.ped"), "old content");

  messages.str("");
  // Here the inputs are fine and the failure comes from the writing step.
  EXPECT_EQ(run({list, "-o", folder.path("no-such-folder/out.ped")}), kMkpedExitFailed);
  EXPECT_NE(messages.str().find("no-such-folder/out.ped"), std::string::npos) << messages.str();
  // Three failed runs must leave neither an output nor a temporary file behind.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"list.txt", "log.adi", "out.ped", "stdout"}));
}

TEST_F(MkpedRun, RefusesToWriteOverAnInput) {
  const std::string list = folder.write("list.txt", "W1AW\n");
  EXPECT_EQ(run({list, "-o", list}), kMkpedExitUsage);
  // The status alone would not show that the list survived, so its content is compared as well.
  EXPECT_EQ(folder.read("list.txt"), "W1AW\n");
}

TEST_F(MkpedRun, WrongCommandLineGivesStatusTwoAndHelpGivesZero) {
  // No arguments is a usage error, not a request for help.
  EXPECT_EQ(run({}), kMkpedExitUsage);
  EXPECT_EQ(run({"--frobnicate", "a"}), kMkpedExitUsage);
  EXPECT_NE(messages.str().find("unknown option --frobnicate"), std::string::npos);
  EXPECT_EQ(run({"--help"}), kMkpedExitWritten);
  EXPECT_NE(text.str().find("Usage: dovivod2-mkped"), std::string::npos);
}

int exitStatusOf(const std::string& command) {
  int status = std::system(command.c_str());
  // std::system gives a wait status, not an exit status, so it has to be unpacked. -1 stands for
  // anything but a normal exit and matches none of the expected values.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MkpedProgram, ExitsWithTheDocumentedStatuses) {
  ScratchFolder folder;
  const std::string program = MKPED_BINARY;
  const std::string quiet = " >/dev/null 2>&1";
  const std::string list = folder.write("list.txt", "W1AW\n");
  EXPECT_EQ(exitStatusOf(program + " --help" + quiet), 0);
  EXPECT_EQ(exitStatusOf(program + " --version" + quiet), 0);
  EXPECT_EQ(exitStatusOf(program + quiet), 2);
  EXPECT_EQ(exitStatusOf(program + " " + folder.path("missing") + quiet), 1);
  // The only place where "-" is read from a real standard input. The shell makes out.ped, so the
  // records pass through the program's standard output.
  EXPECT_EQ(exitStatusOf(program + " - <" + list + " >" + folder.path("out.ped") + " 2>/dev/null"),
            0);
  EXPECT_EQ(folder.read("out.ped"), pedRecords({"W1AW"}));
}

// The program under a memory limit, as a shell command; nullopt where the limit cannot be
// set for it (a sanitizer build reserves more address space than any such limit allows).
struct LimitedRun {
  // The exit status, or 128 plus the signal number when a signal ended the command, as shells
  // report it.
  int status;
  std::string messages;
};
std::optional<LimitedRun> runLimited(const ScratchFolder& folder, const std::string& arguments,
                                     const std::string& standardInput = "/dev/null") {
  // ulimit counts in KiB, so 262144 is 256 MiB of address space. timeout ends a program that hangs
  // with status 124, which fails the checks instead of blocking the tests.
  const std::string command = "ulimit -v 262144; timeout 60 " + std::string(MKPED_BINARY) + " " +
                              arguments + " <" + standardInput + " 2>" + folder.path("messages") +
                              " >/dev/null";
  // The command is wrapped in single quotes, so neither the arguments nor the folder path may
  // contain one.
  const int status = std::system(("sh -c '" + command + "'").c_str());
  const std::string messages = folder.read("messages");
  if (messages.find("Sanitizer") != std::string::npos) return std::nullopt;
  return LimitedRun{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), messages};
}

// An endless input is refused with bounded memory; running out of memory (a list too large
// for the limit) is a reported failure, not an abort; nothing is written either way.
TEST(MkpedProgram, EndlessInputAndTooLittleMemoryEndInAMessage) {
  ScratchFolder folder;
  // /dev/zero never yields a line end, so the first line grows until it passes the limit on line
  // length.
  auto zero = runLimited(folder, "-o " + folder.path("out.ped") + " /dev/zero");
  const bool limited = zero.has_value();
  if (!limited) {
    // Without the limit, then: an input that grew in memory would not end in time.
    const int status = std::system((std::string(MKPED_BINARY) + " -o " + folder.path("out.ped") +
                                    " /dev/zero 2>" + folder.path("messages"))
                                       .c_str());
    zero = LimitedRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.read("messages")};
  }
  EXPECT_EQ(zero->status, 1) << zero->messages;
  EXPECT_NE(zero->messages.find("/dev/zero:1: line longer than 65536 bytes"), std::string::npos)
      << zero->messages;
  if (!limited) GTEST_SKIP() << "no memory limit can be set for a sanitizer build";

  // About two million different callsigns need more than the 256 MiB of the limit.
  const std::string many = folder.path("many.fifo");
  // Through a FIFO the long list is read as it is made and never lies on the disk.
  ASSERT_EQ(::mkfifo(many.c_str(), 0600), 0);
  // Writes twenty million different lines. It has to run in the background, because opening a FIFO
  // for writing waits until the converter opens it for reading.
  const std::string writer =
      "awk 'BEGIN { for (i = 0; i < 20000000; i++) print \"Q\" i }' >" + many + " 2>/dev/null &";
  ASSERT_EQ(std::system(("sh -c \"" + writer + "\"").c_str()), 0);
  auto big = runLimited(folder, "-o " + folder.path("out.ped") + " -", many);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->status, 1) << big->messages;
  EXPECT_NE(big->messages.find("dovivod2-mkped: out of memory; nothing written"), std::string::npos)
      << big->messages;
  // Both limited runs named this file, so its absence covers the endless input as well as the lack
  // of memory.
  EXPECT_FALSE(std::filesystem::exists(folder.path("out.ped")));
}

// -o writes through a link to a regular file and refuses anything else, leaving it alone.
TEST_F(MkpedRun, OutputThroughALinkOnlyToARegularFile) {
  const std::string list = folder.write("list.txt", "W1AW\n");
  folder.write("real.ped", "old");
  // The link holds a relative name, which is resolved from the link's own folder.
  ASSERT_EQ(::symlink("real.ped", folder.path("link.ped").c_str()), 0);
  ASSERT_EQ(run({list, "-o", folder.path("link.ped")}), kMkpedExitWritten) << messages.str();
  // The new records must be in the file behind the link, and the link must still be one; replacing
  // the link itself would leave real.ped with "old".
  EXPECT_EQ(folder.read("real.ped"), pedRecords({"W1AW"}));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path("link.ped")));

  ASSERT_EQ(::mkfifo(folder.path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("nowhere.ped", folder.path("dangling").c_str()), 0);
  std::filesystem::create_directory(folder.path("folder"));
  std::vector<std::string> refused = {"fifo", "dangling", "folder"};
  // A device node of the test's own (a null device), where one may be made, and a link to
  // it: never the system's /dev/null, which a fault here would replace for the whole machine.
  const bool haveNode = ::mknod(folder.path("node").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  // Making a device node takes rights an ordinary user lacks, so these two names are tested only
  // where mknod succeeded.
  if (haveNode) {
    ASSERT_EQ(::symlink("node", folder.path("device").c_str()), 0);
    refused.push_back("node");
    refused.push_back("device");
  }
  for (const std::string& name : refused) {
    messages.str("");
    EXPECT_EQ(run({list, "-o", folder.path(name)}), kMkpedExitFailed) << name;
    EXPECT_NE(messages.str().find(folder.path(name)), std::string::npos) << messages.str();
    // is_regular_file follows links, so it notices a regular file put in place of the name itself
    // or of what it points to.
    EXPECT_FALSE(std::filesystem::is_regular_file(folder.path(name))) << name;
  }
  if (haveNode) {
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("device")));
  }
  // The dangling link must be refused without creating the file it names.
  EXPECT_FALSE(std::filesystem::exists(folder.path("nowhere.ped")));
}

}  // namespace
