#include "morse/keyer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/run_error.h"
#include "platform/sim/sim_platform.h"
#include "testing/raised_number.h"

namespace {

using Sounds = std::vector<std::pair<int, int>>;  // (frequency, steps)
constexpr int S = kSilence;

struct KeyerTest : ::testing::Test {
  KeyerTest() { table.load(); }

  // What the tone device was given, as (frequency, steps); checks that the sounds follow one
  // another with no gap.
  Sounds played() const {
    Sounds out;
    Cycles expectedStart = sim.tones.log().empty() ? 0 : sim.tones.log().front().start;
    for (const auto& s : sim.tones.log()) {
      EXPECT_EQ(s.start, expectedStart) << "gap before sound " << out.size();
      expectedStart = s.start + s.steps * kCyclesPerStep;
      out.emplace_back(s.frequency, s.steps);
    }
    return out;
  }

  SimPlatform sim;
  MorseTable table;
  ToneOutput tones{sim.tones, sim.screen};
  Keyer keyer{table, tones};
};

TEST_F(KeyerTest, SendsKAt100CpmAsDashDotDashAndThreeDotsOfSilence) {
  keyer.sendCallsign("K", 700, 1.092f);
  EXPECT_EQ(played(),
            (Sounds{{700, 108}, {S, 36}, {700, 36}, {S, 36}, {700, 108}, {S, 36}, {S, 72}}));
  EXPECT_EQ(sim.tones.idleAt(), 432 * kCyclesPerStep);
}

TEST_F(KeyerTest, ReturnsAboutWhenTheLastToneEnds) {
  keyer.sendCallsign("K", 700, 1.092f);
  const Cycles lastToneEnd = (108 + 36 + 36 + 36 + 108) * kCyclesPerStep;
  EXPECT_GE(sim.clock.now(), lastToneEnd - kCyclesPerStep);
  EXPECT_LE(sim.clock.now(), lastToneEnd);
}

TEST_F(KeyerTest, CharactersAreSeparatedByThreeDotsAndPlaceholdersSendSilenceOnly) {
  keyer.sendCallsign("E:T", 600, 1.092f);
  EXPECT_EQ(played(), (Sounds{{600, 36},
                              {S, 36},
                              {S, 72},  // E
                              {S, 36},
                              {S, 72},  // : three dots of silence
                              {600, 108},
                              {S, 36},
                              {S, 72}}));
}

TEST_F(KeyerTest, CharacterWithoutAnEntryIsSentAsSilenceLikeThePlaceholder) {
  keyer.sendCallsign("a", 600, 1.092f);
  EXPECT_EQ(played(), (Sounds{{S, 36}, {S, 72}}));
}

TEST_F(KeyerTest, AtDotTicksOfAFiftiethOnlyDashesAndCharacterGapsRemain) {
  // A dot and a one-dot silence round to nothing; a dash (0.06) and the gap (0.04) to 1 step.
  keyer.sendCallsign("KE", 700, 0.02f);
  EXPECT_EQ(played(), (Sounds{{700, 1}, {700, 1}, {S, 1}, {S, 1}}));
}

TEST_F(KeyerTest, DashIsTheDotTimesThreeInSinglePrecision) {
  // 5/12 x 3 is exactly 1.25 in single precision (27.5 x 22: 28 by ties to even) but
  // 1.2499999 in double precision, which would give 27.
  keyer.sendCallsign("T", 700, 5.0f / 12.0f);
  EXPECT_EQ(played(), (Sounds{{700, 28 + 14}, {S, 9 + 4}, {S, 18 + 9}}));
}

TEST_F(KeyerTest, EmptyCallsignRaisesError5BeforeAnythingSounds) {
  EXPECT_EQ(raisedNumber([&] { keyer.sendCallsign("", 700, 1.092f); }), 5);
  EXPECT_TRUE(sim.tones.log().empty());
}

TEST_F(KeyerTest, NegativeSpeedRaisesError5AtTheFirstTone) {
  EXPECT_THROW(keyer.sendCallsign("K", 700, -1.092f), RunError);
  EXPECT_TRUE(sim.tones.log().empty());
}

TEST_F(KeyerTest, RefusedPitchRaisesError5WhenTheFirstToneIsQueued) {
  EXPECT_THROW(keyer.sendCallsign(":K", 36, 1.092f), RunError);
  // The placeholder's silences went out before the first tone was refused.
  EXPECT_EQ(played(), (Sounds{{S, 36}, {S, 72}}));
}

// The tones counted for each character are those the keyer sends for it, each character
// ending with its gap of two dots.
TEST_F(KeyerTest, TonesPerCharacterAreTheTonesItSends) {
  for (const char* callsign : {"QA1BCD/P", "E:T", "K0a9"}) {
    SCOPED_TRACE(callsign);
    SimPlatform fresh;
    ToneOutput output{fresh.tones, fresh.screen};
    Keyer{table, output}.sendCallsign(callsign, 700, 1.092f);
    std::vector<int> sent(1, 0);
    for (const auto& s : fresh.tones.log()) {
      if (s.frequency == S && s.steps == 72)
        sent.push_back(0);
      else if (s.frequency != S)
        ++sent.back();
    }
    sent.pop_back();  // after the last character's gap
    EXPECT_EQ(tonesPerCharacter(table, callsign), sent);
  }
  EXPECT_EQ(tonesPerCharacter(table, "K1A"), (std::vector<int>{3, 5, 2}));
}

TEST_F(KeyerTest, MilestoneIsThreeTonesOfTwoTicksWithNoGaps) {
  keyer.milestoneSignal();
  EXPECT_EQ(played(), (Sounds{{1000, 66}, {2000, 66}, {1000, 66}}));
  // It returns about when the first tone ends, while the others still sound.
  EXPECT_EQ(sim.clock.now(), 65 * kCyclesPerStep);
}

TEST_F(KeyerTest, BeepAfterASendRingsWhenTheClosingSilencesHavePlayed) {
  keyer.sendCallsign("K", 700, 1.092f);
  EXPECT_TRUE(sim.screen.bells().empty());
  tones.beep();
  ASSERT_EQ(sim.screen.bells().size(), 1u);
  EXPECT_EQ(sim.screen.bells()[0], sim.tones.log().back().start + 72 * kCyclesPerStep);
  EXPECT_EQ(sim.screen.bells()[0], 432 * kCyclesPerStep);
}

}  // namespace
