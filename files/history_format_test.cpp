/*
 * Checks the history format by writing rows, reading them back and comparing fields and warnings,
 * and checks the UTC date conversions in both directions. Most texts go through `read`, which
 * wraps a string in a stream for readHistory; readInChunks drives HistoryReader directly to
 * control how many bytes arrive at once. The rows start from sample(), whose values are picked to
 * be hard to carry through text.
 */
#include "files/history_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>

namespace {

// Without a `warnings` vector the warnings are dropped.
std::vector<HistoryRow> read(const std::string& text,
                             std::vector<std::string>* warnings = nullptr) {
  std::istringstream in(text);
  return readHistory(in, [&](const std::string& w) {
    if (warnings) warnings->push_back(w);
  });
}

// The typed text needs both kinds of escape, 1/3 has no exact decimal form, and the negative
// firstMs checks that a sign survives.
HistoryRow sample() {
  HistoryRow row;
  row.session = "2026-03-01T09:30:00Z-7";
  row.time = "2026-03-01T09:30:08.916Z";
  row.list = "MASTER.ped";
  row.maxErrors = "0";
  row.attempt = 12;
  row.rep = 2;
  row.sent = "EA8/DL1ABC";
  row.typed = "EA8\tDL\\1\x85";  // a tab, a backslash and the trainer's "à"
  row.errors = 3;
  row.final = true;
  row.dotTicks = 1.82f;
  row.cpm = 109.2f / 1.82f;
  row.tone = 760;
  row.points = 1.0f / 3.0f;
  row.rtMs = 812;
  row.firstMs = -40;
  row.opts = "no-sound";
  return row;
}

TEST(HistoryFormat, RowsReadBackExactlyWhateverTheyHold) {
  const HistoryRow row = sample();
  const std::string line = historyLine(row);
  // Sixteen tabs separate seventeen fields; an unescaped tab in the typed text would make a
  // seventeenth.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 16);
  EXPECT_NE(line.find("EA8\\x09DL\\\\1\\x85"), std::string::npos);  // escaped
  std::vector<HistoryRow> rows = read(historyPreamble() + line);
  ASSERT_EQ(rows.size(), 1u);
  const HistoryRow& back = rows[0];
  EXPECT_EQ(back.typed, row.typed);
  EXPECT_EQ(back.sent, row.sent);
  EXPECT_EQ(back.cpm, row.cpm);  // floats to the last bit
  EXPECT_EQ(back.dotTicks, row.dotTicks);
  EXPECT_EQ(back.points, row.points);
  EXPECT_EQ(back.rtMs, 812);
  EXPECT_EQ(back.firstMs, -40);
  EXPECT_EQ(back.attempt, 12);
  EXPECT_EQ(back.rep, 2);
  EXPECT_TRUE(back.final);
  EXPECT_EQ(back.opts, "no-sound");
  EXPECT_EQ(back.session, row.session);

  // An unset number must come back unset and not as 0.
  HistoryRow unscored = row;
  unscored.points.reset();
  unscored.rtMs.reset();
  EXPECT_FALSE(read(historyPreamble() + historyLine(unscored))[0].points);
}

// A history written before the band column, a band session's rows under their own header
// with the file's header after them, and a row of a trainer without the band after that: each
// read by the header above it, with the band only where its column is.
TEST(HistoryFormat, BandColumnComesWithItsOwnHeaderAndOlderRowsStillRead) {
  const HistoryRow old = sample();
  HistoryRow band = sample();
  band.band = "g_min=-14.2,g_mean=-1.1,crash=2";
  HistoryRow nothingMet = sample();
  nothingMet.band = "";
  // The preamble is spelled out here so that a change to the magic line or the column names fails
  // the comparison below instead of passing unseen.
  const std::string olderFile =
      "# dovivod2 history v1\nsession\ttime\tlist\tmaxerr\tattempt\trep\t"
      "sent\ttyped\terrors\tfinal\tdot\tcpm\ttone\tpoints\trt_ms\t"
      "first_ms\topts\n" +
      historyLine(old);
  EXPECT_EQ(olderFile.substr(0, historyPreamble().size()), historyPreamble());
  EXPECT_EQ(historyHeader(true),
            historyHeader(false).substr(0, historyHeader(false).size() - 1) + "\tband\n");
  std::vector<std::string> warnings;
  const auto rows = read(olderFile + historyHeader(true) + historyLine(band) +
                             historyLine(nothingMet) + historyHeader(false) + historyLine(old),
                         &warnings);
  // The message is evaluated only on failure, when there is a first warning to show.
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(rows[0].band);
  EXPECT_EQ(rows[1].band, "g_min=-14.2,g_mean=-1.1,crash=2");
  // An empty band is written as "-" and stays "-" when read; only a missing column leaves it
  // unset.
  EXPECT_EQ(rows[2].band, "-");
  EXPECT_FALSE(rows[3].band);
  for (const HistoryRow& row : rows) {
    EXPECT_EQ(row.typed, old.typed);
    EXPECT_EQ(row.opts, "no-sound");
  }
}

TEST(HistoryFormat, ColumnsAreFoundByNameAndUnknownOnesIgnored) {
  std::vector<std::string> warnings;
  // The columns stand in another order, most known ones are missing, and "colour" is unknown but
  // still counts towards the six fields a row must have.
  auto rows = read(
      "# dovivod2 history v1\n"
      "# a comment\n"
      "typed\tsent\tcolour\terrors\tattempt\tsession\n"
      "QA1BC\tQA1BCD\tblue\t1\t3\ts1\n",
      &warnings);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].typed, "QA1BC");
  EXPECT_EQ(rows[0].sent, "QA1BCD");
  EXPECT_EQ(rows[0].errors, 1);
  EXPECT_EQ(rows[0].attempt, 3);
  EXPECT_EQ(rows[0].rep, 1);  // a missing column takes its first value
}

TEST(HistoryFormat, ATornLineIsSkippedWithOneWarning) {
  HistoryRow row = sample();
  std::string whole = historyLine(row);
  // The first 30 characters hold the 22 of the session, a tab and part of the time: two fields
  // instead of seventeen. The format line and the header come first, so the torn line is the
  // fifth.
  std::string text = historyPreamble() + whole + whole + whole.substr(0, 30);
  std::vector<std::string> warnings;
  EXPECT_EQ(read(text, &warnings).size(), 2u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("line 5"), std::string::npos);
}

// The rows and warnings of `text` read through a source that gives `chunk` bytes at a time.
std::pair<std::vector<HistoryRow>, std::vector<std::string>> readInChunks(const std::string& text,
                                                                          std::size_t chunk) {
  std::size_t at = 0;
  std::vector<std::string> warnings;
  HistoryReader reader(
      [&](char* buffer, std::size_t size) {
        // Once the text is used up this is 0, which tells the reader that the input has ended.
        const std::size_t n = std::min({size, chunk, text.size() - at});
        std::copy_n(text.data() + at, n, buffer);
        at += n;
        return n;
      },
      [&](const std::string& w) { warnings.push_back(w); });
  std::vector<HistoryRow> rows;
  HistoryRow row;
  while (reader.next(row)) rows.push_back(row);
  return {rows, warnings};
}

TEST(HistoryFormat, ReadInPiecesOfAnySizeAndALineTooLongIsSkipped) {
  HistoryRow row = sample();
  HistoryRow other = sample();
  other.typed = "K1BX";
  other.points.reset();
  const std::string longLine(HistoryReader::kLongestLine + 1, 'x');
  // A line of the longest length, its "\r" counted, is still read (and skipped for its
  // field count).
  const std::string longest(HistoryReader::kLongestLine - 1, 'y');
  const std::string text = historyPreamble() + historyLine(row) + longLine + "\n" +
                           historyLine(other) + longest + "\r\n" + historyLine(row) +
                           longLine;  // the last line, without its end
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, text.size()}) {
    SCOPED_TRACE(chunk);
    auto [rows, warnings] = readInChunks(text, chunk);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].typed, row.typed);
    EXPECT_EQ(rows[1].typed, "K1BX");
    EXPECT_FALSE(rows[1].points);
    EXPECT_EQ(rows[2].opts, "no-sound");
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "line 4: longer than 65536 bytes; skipped");
    // The 65535 letters and the "\r" make exactly 65536 bytes, so this line passes the length
    // check and fails only on its field count.
    EXPECT_EQ(warnings[1], "line 6: 1 fields where the header has 17; skipped");
    EXPECT_EQ(warnings[2], "line 8: longer than 65536 bytes; skipped");
  }
}

TEST(HistoryFormat, UtcTimesAndDays) {
  struct Case {
    std::int64_t millis;
    const char* text;
  };
  // The third and fourth moments lie one day and one millisecond apart, around 29 February 2000.
  // The last one, before 1970, needs division that rounds down.
  const Case cases[] = {{0, "1970-01-01T00:00:00.000Z"},
                        {1772357400000 + 8916, "2026-03-01T09:30:08.916Z"},
                        {951782400000 - 1, "2000-02-28T23:59:59.999Z"},
                        {951868800000, "2000-03-01T00:00:00.000Z"},  // after a leap day
                        {-1, "1969-12-31T23:59:59.999Z"}};
  for (const Case& c : cases) {
    EXPECT_EQ(utcTimeText(c.millis, true), c.text);
    // The time after the date is ignored, so the whole text can be passed.
    auto days = daysFromDateText(c.text);
    ASSERT_TRUE(days);
    EXPECT_EQ(dateTextOfDay(*days), std::string(c.text).substr(0, 10));
  }
  EXPECT_EQ(utcTimeText(1772357400000, false), "2026-03-01T09:30:00Z");
  EXPECT_EQ(daysFromDateText("2026-03-01").value() - daysFromDateText("2026-02-28").value(), 1);
  EXPECT_FALSE(daysFromDateText("2026-13-01"));
  // Nine characters, too short for a date.
  EXPECT_FALSE(daysFromDateText("yesterday"));
}

}  // namespace
