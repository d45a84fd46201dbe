/*
 * Runs readAdifLog on logs built in memory and looks at what reaches the CallsignCollector or at
 * the InputError raised. The cases go from a well-formed log with odd records, through headers and
 * truncated input, to values, tags and headers sized around the stream's block and the reader's
 * limits. Line numbers are checked along with the results, so skipped bytes must be counted for
 * line ends too.
 */
#include "tools/mkped/adif_log.h"

#include <gtest/gtest.h>

#include "tools/mkped/input_error.h"

namespace {

std::vector<std::string> callsignsOf(const std::string& log, CallsignCollector& collector) {
  readAdifLog(log, "log.adi", collector);
  return collector.callsigns().strings();
}

TEST(AdifLog, TakesTheCallOfEveryRecordWithTagsInAnyCaseAfterTheHeader) {
  // The header's own <CALL:4> must yield nothing, and STATION_CALLSIGN must not pass for CALL. The
  // comment's 9 bytes are "<EOR>", "<b>" and "c", so its <EOR> closes no record.
  const std::string log =
      "Exported by SomeLog <version 1.2>, not a record: <CALL:4>XXXX\n"
      "<ADIF_VER:5>3.1.4\n"
      "<eoh>\n"
      "\n"
      "<call:6>dl2xyz<QSO_DATE:8>20240101<eor>\n"
      "<Call:5:S>k1abc <BAND:3>20m <EoR>\n"
      "<qso_date:8>20240102<EOR>\n"  // line 7: no CALL
      "<STATION_CALLSIGN:5>XX9XX<CALL:4>W1AW<eor>\n"
      "<COMMENT:9><EOR><b>c<CALL:5>OH2BH<EOR>\n"  // the comment holds tags
      "<CALL:7>DL2 XYZ<EOR>\n"                    // line 10: not sendable
      "<CALL:8>  OH2BH <EOR>\n";                  // repeat, blanks around
  CallsignCollector collector;
  EXPECT_EQ(callsignsOf(log, collector),
            (std::vector<std::string>{"DL2XYZ", "K1ABC", "W1AW", "OH2BH"}));
  EXPECT_EQ(collector.duplicateCount(), 1u);
  ASSERT_EQ(collector.rejectedCount(), 2u);
  EXPECT_EQ(collector.firstRejections()[0].place.line, 7u);
  EXPECT_EQ(collector.firstRejections()[0].text, "record without CALL");
  EXPECT_EQ(collector.firstRejections()[1].place.line, 10u);
  EXPECT_EQ(collector.firstRejections()[1].text, "DL2 XYZ");
}

TEST(AdifLog, FieldsBeforeAnEohBelongToTheHeader) {
  CallsignCollector collector;
  // This log starts with "<", so its header is parsed as fields, and the <EOH> tag must discard
  // the CALL already gathered.
  EXPECT_EQ(callsignsOf("<ADIF_VER:5>3.1.4<CALL:4>HEAD<EOH>\n<CALL:4>W1AW<EOR>\n", collector),
            (std::vector<std::string>{"W1AW"}));
  CallsignCollector headerless;
  // Starts with a line end and has no <EOH>, yet must not be refused as an endless header.
  EXPECT_EQ(callsignsOf("\n<CALL:4>W1AW<EOR>", headerless), (std::vector<std::string>{"W1AW"}));
}

TEST(AdifLog, ReportsATruncatedOrMalformedRecordWithItsLine) {
  const struct {
    std::string log;
    std::size_t line;
    std::string message;
  } cases[] = {
      {"<CALL:6>DL2XYZ<EOR>\n<CALL:6>DL2", 2,
       "log.adi:2: ADIF field <CALL:6> runs past the end of the file (truncated record)"},
      {"<CALL:6>DL2XYZ<EOR>\n\n<CALL:5>OH2BH<BAND:3>20m\n", 3,
       "log.adi:3: last ADIF record not closed by <EOR> (truncated record)"},
      {"<CALL:6>DL2XYZ<EOR>\n<CALL:6", 2,
       "log.adi:2: ADIF tag not closed by \">\" (truncated record)"},
      {"h\n<EOH>\n<CALL:x>DL2XYZ<EOR>", 3, "log.adi:3: ADIF field <CALL:x> has no valid length"},
      {"<CALL:>DL2XYZ<EOR>", 1, "log.adi:1: ADIF field <CALL:> has no valid length"},
      {"<CALL:99999999999>DL2XYZ<EOR>", 1,
       "log.adi:1: ADIF field <CALL:99999999999> has no valid length"},
  };
  for (const auto& c : cases) {
    CallsignCollector collector;
    try {
      readAdifLog(c.log, "log.adi", collector);
      ADD_FAILURE() << "no error for " << c.log;
    } catch (const InputError& error) {
      EXPECT_EQ(error.place().line, c.line) << c.log;
      EXPECT_EQ(std::string(error.what()), c.message) << c.log;
    }
  }
}

// Read as a stream in blocks: values and lines that cross a block boundary read as any other;
// a long value is skipped, not held; a tag or header beyond its limit is refused, by line.
TEST(AdifLog, ReadsAcrossBlocksAndRefusesEndlessTagsAndHeaders) {
  std::string log = "header\n<EOH>\n";
  std::string comment(3 * InputStream::kBlock, 'c');
  comment[InputStream::kBlock] = '\n';  // one line end inside the skipped value
  log += "<COMMENT:" + std::to_string(comment.size()) + ">" + comment + "<EOR>\n";
  // Pads the log to 4 bytes short of a block boundary, so "<CAL" ends one block and "L:10>" opens
  // the next. The remainder must be at most kBlock - 4, or the unsigned count would wrap.
  log += std::string(InputStream::kBlock - log.size() % InputStream::kBlock - 4, ' ');
  log += "<CALL:10>   W1AW   <EOR>\n<CALL:5>A-B-C<EOR>";  // the first CALL crosses a block
  CallsignCollector collector;
  EXPECT_EQ(callsignsOf(log, collector), (std::vector<std::string>{"W1AW"}));
  ASSERT_EQ(collector.rejectedCount(), 2u);
  EXPECT_EQ(collector.firstRejections()[0].text, "record without CALL");
  EXPECT_EQ(collector.firstRejections()[1].place.line, 6u);

  // A CALL longer than any callsign is rejected however its start looks.
  CallsignCollector overlong;
  // The 64 held bytes are "W1AW" and 60 blanks, which alone would trim to a good callsign; the "X"
  // after them marks the value overlong, and "W1AW..." is rejected.
  const std::string value = "W1AW" + std::string(100, ' ') + "X";
  EXPECT_TRUE(callsignsOf("<CALL:" + std::to_string(value.size()) + ">" + value + "<EOR>", overlong)
                  .empty());
  EXPECT_EQ(overlong.rejectedCount(), 1u);

  // The tag is one byte over its limit. The header's <EOH> starts 10 bytes past the limit, beyond
  // the 5 extra bytes looked at.
  const struct {
    std::string log;
    std::string message;
  } refused[] = {
      {"<CALL:4>W1AW<EOR>\n<" + std::string(kLongestAdifTag + 1, 'x') + ">",
       "log.adi:2: ADIF tag <xxxxxxxxxxxxxxxxxxxxxxxx... longer than 4096 bytes"},
      {std::string(kLongestAdifHeader + 10, 'h') + "<EOH><CALL:4>W1AW<EOR>",
       "log.adi:1: ADIF header without <EOH> in its first 1048576 bytes"},
  };
  for (const auto& c : refused) {
    CallsignCollector ignored;
    try {
      readAdifLog(c.log, "log.adi", ignored);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const InputError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
