// The three readers of the answer history (dovivod2-stats, dovivod2-mkped --weak-from and
// --missed-from) on histories that are not what they seem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include "files/history_format.h"
#include "testing/scratch_folder.h"
#include "tools/mkped/mkped_options.h"
#include "tools/mkped/mkped_run.h"
#include "tools/stats/stats_run.h"

namespace {

struct Ran {
  int status;
  std::string out, err;
};

// Runs one reader on the history at `path`: "stats" with `extra` options, "weak" or "missed".
// The converter takes the callsigns of `list` and writes its records to `sink`.
Ran runReader(const std::string& reader, const std::string& path, const std::string& list, int sink,
              const std::vector<std::string>& extra = {}) {
  std::ostringstream out, err;
  std::vector<std::string> args;
  int status;
  if (reader == "stats") {
    // The fixed date keeps the result from depending on the day the test runs.
    args = {"--history-file", path, "--today", "2026-03-10"};
    args.insert(args.end(), extra.begin(), extra.end());
    status = runStats(args, {"", 0, 80, true}, out, err);
  } else {
    args = {reader == "weak" ? "--weak-from" : "--missed-from", path};
    // Only "weak" is given the list; "missed" has the history as its sole argument.
    if (reader == "weak") args.push_back(list);
    // The -1 stands where main passes descriptor 0, and `sink` where it passes 1, so the records
    // stay out of the captured text.
    status = runMkped(args, {out, err, -1, sink});
  }
  return {status, out.str(), err.str()};
}

// Builds a good row, which a test may then alter. All rows share session, list and maxErrors, so
// they count as one exercise unless the test changes them.
HistoryRow answer(int attempt, const char* sent, const char* typed) {
  HistoryRow row;
  row.session = "2026-03-01T09:30:00Z-7";
  row.time = "2026-03-01T09:31:00.000Z";
  row.list = "calls.ped";
  row.maxErrors = "0";
  row.attempt = attempt;
  row.sent = sent;
  row.typed = typed;
  // The conversion to std::string compares the texts rather than the pointers. Any difference
  // counts as 1, however many characters are wrong.
  row.errors = std::string(sent) == typed ? 0 : 1;
  row.final = true;
  row.cpm = 60;
  row.dotTicks = 1.82f;
  row.tone = 800;
  row.rtMs = 700;
  return row;
}

// Each test gets a fresh folder, sink and list. Members are built in the order declared, so
// `scratch` must stay ahead of `list`, which is written into it.
class HistoryReaders : public ::testing::Test {
 protected:
  ScratchFolder scratch{"readers"};
  int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const std::string list = scratch.write("list.txt", "DL1ABC\nK1BX\n");
  ~HistoryReaders() override { ::close(sink); }
};

// The kind of file has to be checked before any reading: opening a FIFO that has no writer can
// block, and /dev/zero never ends, so a reader that lost the check could hang here instead of
// failing.
TEST_F(HistoryReaders, RefuseAllButARegularFileAtOnce) {
  const std::string fifo = scratch.path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = scratch.folder().string();
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/full"),
                                  std::string("/dev/urandom"), folder}) {
    for (const char* reader : {"stats", "weak", "missed"}) {
      SCOPED_TRACE(path + " " + reader);
      Ran ran = runReader(reader, path, list, sink);
      EXPECT_EQ(ran.status, 1);
      EXPECT_NE(ran.err.find("the history file " + path + " is not a regular file\n"),
                std::string::npos)
          << ran.err;
      EXPECT_EQ(ran.out, "");
    }
  }
}

// Puts one bad field into the middle row of three. Each reader must name that row's line, leave
// the row out and still use the rows around it.
TEST_F(HistoryReaders, ARowWithAFieldBeyondTheTrainersNumbersIsSkippedWithOneWarning) {
  struct Case {
    const char* column;
    std::string field;
    const char* fault;
  };
  // Several values lie just past a limit: 32768 is one above the largest signed 16-bit number, and
  // "DL1ABCDEFGHIJ" has 13 characters where a callsign has at most 12.
  const Case cases[] = {
      {"maxerr", "3D503", "maxerr is no number the trainer reads"},
      {"maxerr", std::string(5000, '9'), "maxerr is no number the trainer reads"},
      {"maxerr", "40000%", "maxerr is no number the trainer reads"},  // not a 16-bit number
      {"errors", "2147483647", "errors out of range"},
      {"errors", "32768", "errors out of range"},
      {"errors", "-1", "errors out of range"},
      {"sent", "DL1ABCDEFGHIJ", "sent longer than a callsign"},
      {"typed", std::string(256, 'K'), "typed longer than an answer"},
  };
  const std::string preamble = historyPreamble();
  std::vector<std::string> names;
  // The column names are on the second line of the preamble, so the first is passed over. Finding
  // a column by its name keeps the cases independent of the column order.
  std::istringstream header(preamble.substr(preamble.find('\n') + 1));
  for (std::string name; std::getline(header, name, '\t');)
    names.push_back(name.substr(0, name.find('\n')));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.field.substr(0, 12));
    // The faulty row on line 4, between two good ones, the middle one miscopied.
    HistoryRow bad = answer(2, "K1BX", "K16X");
    std::string line = historyLine(bad);
    std::vector<std::string> fields;
    // The newline is left off so that it does not end up in the last field; it is put back when
    // the file is written.
    std::istringstream split(line.substr(0, line.size() - 1));
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    const auto at = std::find(names.begin(), names.end(), c.column) - names.begin();
    // A name that is not in the header gives an index equal to the number of names, which must not
    // be used on the fields.
    ASSERT_LT(static_cast<std::size_t>(at), fields.size());
    fields[static_cast<std::size_t>(at)] = c.field;
    line.clear();
    // A tab is added once the line has text, so this relies on the first field not being empty.
    for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
    const std::string path =
        scratch.write("h.tsv", preamble + historyLine(answer(1, "DL1ABC", "DL1ABC")) + line + "\n" +
                                   historyLine(answer(3, "OH2BH", "OH2B")));
    const std::string warning = path + ": line 4: " + c.fault + "; skipped\n";

    Ran csv = runReader("stats", path, list, sink, {"--csv"});
    EXPECT_EQ(csv.status, 0);
    // Comparing the whole error text shows that the warning comes once and that nothing else is
    // reported.
    EXPECT_EQ(csv.err, "dovivod2-stats: " + warning);
    // Two attempts, one error: the row between them was not counted.
    EXPECT_NE(csv.out.find("\n2026-03-01T09:30:00Z,calls.ped,0,2,1,50,60,"), std::string::npos)
        << csv.out;
    Ran panels = runReader("stats", path, list, sink);
    EXPECT_EQ(panels.status, 0);
    EXPECT_EQ(panels.err, "dovivod2-stats: " + warning);
    // rfind from position 0 can match only at the start, so this tests how the output begins.
    EXPECT_EQ(panels.out.rfind("Esercizi: 1, risposte: 2,", 0), 0u) << panels.out;
    // Only OH2BH, typed as OH2B, counts as missed. K1BX was typed as K16X, so a count of 2 would
    // mean that the faulty row had been used.
    Ran missed = runReader("missed", path, list, sink);
    EXPECT_EQ(missed.status, kMkpedExitWritten);
    EXPECT_EQ(missed.err.rfind("dovivod2-mkped: " + warning, 0), 0u) << missed.err;
    EXPECT_NE(missed.err.find(" 1 callsign in 1 record "), std::string::npos) << missed.err;
  }
}

// A few thousand histories, made and then damaged at random (bytes changed, lines cut, joined
// and repeated, fields replaced by extreme numbers and long texts), through every reader: each
// ends with a status of its own, never an abort, an exception or (under the sanitizers) an
// overflow.
TEST_F(HistoryReaders, DamagedHistoriesEndCleanlyInEveryReader) {
  // The fixed seed makes each run of the same build go through the same histories, so a failing
  // round can be repeated.
  std::mt19937 random(22);
  // Gives 0 to n - 1. `n` must not be 0, which is why the damage below stops once the text is
  // empty.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Among these are the ends of the 32-bit and 64-bit ranges, 1e39, which is too large for a
  // float, a date that does not exist, and a text with a tab, which shifts the fields after it.
  const std::string extremes[] = {"3D503",
                                  std::string(5000, '9'),
                                  "2147483647",
                                  "-2147483648",
                                  "32767",
                                  "1e39",
                                  "-1e39",
                                  "nan",
                                  "inf",
                                  "&HFFFFFFFF",
                                  "&O77777777777",
                                  "1%",
                                  "40000%",
                                  "9223372036854775807",
                                  "-9223372036854775808",
                                  "",
                                  "\\",
                                  "\\x",
                                  "\\xZZ",
                                  "2026-02-30T25:61:61Z",
                                  std::string(300, 'B'),
                                  "session\ttyped",
                                  "#"};
  const char* const calls[] = {"DL1ABC", "K1BX", "EA8/G3B", "OH2BH", "E", ""};
  const std::string path = scratch.path("h.tsv");
  const std::vector<std::vector<std::string>> statsOptions = {
      {}, {"--csv"}, {"--chars"}, {"--last", "1"}, {"--maxerr", "0", "--ascii", "--width", "20"}};
  for (int round = 0; round < 2000; ++round) {
    std::string text = historyPreamble();
    const std::size_t rows = pick(40);
    for (std::size_t r = 0; r < rows; ++r) {
      HistoryRow row = answer(static_cast<int>(1 + pick(60)), calls[pick(6)], calls[pick(6)]);
      // Three days with three endings make at most nine sessions, so rows of one session are often
      // apart and out of order.
      row.session =
          "2026-03-0" + std::to_string(1 + pick(3)) + "T09:30:00Z-" + std::to_string(pick(3));
      row.time = row.session.substr(0, 10) + "T10:00:00.000Z";
      row.maxErrors = pick(4) ? "0" : "3";
      row.rep = static_cast<int>(1 + pick(3));
      // Drawn apart from the texts, so a row may claim no errors although `sent` and `typed`
      // differ.
      row.errors = static_cast<int>(pick(8));
      row.final = pick(3) != 0;
      row.cpm = static_cast<float>(pick(2000)) / 3;
      // Some rows carry points and some lack rtMs, so both fields are written in both forms,
      // present and absent.
      if (pick(5) == 0) row.points = static_cast<float>(pick(100000));
      if (pick(4) == 0) row.rtMs.reset();
      text += historyLine(row);
    }
    for (std::size_t m = pick(6); m > 0 && !text.empty(); --m) {
      const std::size_t at = pick(text.size());
      switch (pick(5)) {
        case 0:  // a byte changed
          // The literal has 11 characters, so index 11 picks its closing zero and puts a NUL byte
          // into the text.
          text[at] = "\t\n\r\\#x0-9.E"[pick(12)];
          break;
        case 1:  // cut there, as a full disk cuts a row
          text.resize(at);
          break;
        case 2: {  // a field replaced by an extreme
          // Without a separator before it, npos + 1 wraps to 0, the start of the text.
          const std::size_t start = text.find_last_of("\t\n", at) + 1;
          const std::size_t end = text.find_first_of("\t\n", at);
          text.replace(start, end == std::string::npos ? end : end - start,
                       extremes[pick(std::size(extremes))]);
          break;
        }
        case 3:  // a second history joined on
          // The rows from `at` on now occur twice, the second time behind a header in the middle
          // of the file.
          text += historyPreamble() + text.substr(at);
          break;
        default:  // a line repeated
          text.insert(text.find_last_of('\n', at) + 1,
                      text.substr(text.find_last_of('\n', at) + 1, 200) + "\n");
      }
    }
    scratch.write("h.tsv", text);
    // A failure prints the start of the damaged history with its round, and the ASSERT checks
    // below stop the test at that round.
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + text.substr(0, 3000));
    for (const auto& options : statsOptions) {
      Ran ran = runReader("stats", path, list, sink, options);
      // Damage never excuses a failure here: "stats" must end with 0 even when no row is left to
      // use.
      ASSERT_EQ(ran.status, 0) << ran.err;
    }
    for (const char* reader : {"weak", "missed"}) {
      Ran ran = runReader(reader, path, list, sink);
      // Written, or (missed) nothing missed: no usable callsign.
      ASSERT_TRUE(ran.status == kMkpedExitWritten ||
                  (ran.status == kMkpedExitFailed &&
                   ran.err.find("no usable callsign") != std::string::npos))
          << ran.err;
    }
  }
}

}  // namespace
