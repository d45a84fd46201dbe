#pragma once

// Test help: what a recording of several callsigns says about their timing. The recording is
// cut into callsigns at long silences; each callsign's tones are set against the step grid
// of the sounds that were queued for it, boundary by boundary.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system_clock.h"
#include "testing/sample_stretches.h"

// One queued sound: a frequency (0 or 32767 silent) and its length in tone steps.
struct QueuedSound {
  std::int16_t frequency;
  std::uint16_t steps;
};

// A stretch of tone within a callsign, in frames from the callsign's first tone.
struct ToneSpan {
  std::int64_t start;
  std::int64_t end;
};

// The tones that sounds played back to back make at `rate`: every boundary on the frame
// nearest its exact place on the step grid, counted from the first tone's start.
inline std::vector<ToneSpan> gridTones(const std::vector<QueuedSound>& sounds, unsigned rate) {
  std::vector<ToneSpan> out;
  std::int64_t steps = 0;
  auto frameAt = [rate](std::int64_t s) {
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(s) * kCyclesPerStep * rate / kCyclesPerSecond));
  };
  bool inTone = false;
  for (const QueuedSound& s : sounds) {
    const bool tone = s.frequency != 0 && s.frequency != 32767;
    const std::int64_t start = frameAt(steps);
    steps += s.steps;
    if (tone && inTone) {
      out.back().end = frameAt(steps);
    } else if (tone) {
      out.push_back({start, frameAt(steps)});
    }
    inTone = tone;
  }
  if (!out.empty()) {
    const std::int64_t origin = out.front().start;
    for (ToneSpan& t : out) t.start -= origin, t.end -= origin;
  }
  return out;
}

// A recording cut into callsigns: the tones of each, with their absolute first frame.
struct HeardCallsign {
  std::int64_t firstFrame = 0;
  std::vector<ToneSpan> tones;  // from firstFrame
};

inline std::vector<HeardCallsign> heardCallsigns(const std::vector<std::int16_t>& samples,
                                                 std::int64_t separatingSilence) {
  std::vector<HeardCallsign> out;
  std::int64_t at = 0;
  std::int64_t lastEnd = -1;
  for (const Stretch& s : stretchesOf(samples)) {
    if (s.sound) {
      if (out.empty() || at - lastEnd >= separatingSilence) out.push_back({at, {}});
      out.back().tones.push_back(
          {at - out.back().firstFrame, at + s.length - out.back().firstFrame});
      lastEnd = at + s.length;
    }
    at += s.length;
  }
  return out;
}

// How well one heard callsign matches its grid.
struct GridMatch {
  bool sameElements = false;    // as many tones as queued
  std::int64_t worstError = 0;  // frames, over every boundary, first one included
  std::size_t boundaries = 0;
  std::string describe;  // what differed, for a failure message
};

// The heard tones against the grid. Both are counted from their own first tone; the first
// boundary is checked too, against where the rest of the callsign puts it: a tone cut short
// at its start shows as an error there.
inline GridMatch matchGrid(const std::vector<ToneSpan>& heard, const std::vector<ToneSpan>& grid) {
  GridMatch m;
  m.sameElements = heard.size() == grid.size();
  if (!m.sameElements) {
    m.describe =
        std::to_string(heard.size()) + " tones heard, " + std::to_string(grid.size()) + " queued";
    return m;
  }
  // The offset that the most boundaries agree on (a cut start shifts the origin).
  std::vector<std::int64_t> offsets;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    offsets.push_back(heard[i].start - grid[i].start);
    offsets.push_back(heard[i].end - grid[i].end);
  }
  std::vector<std::int64_t> sorted = offsets;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const std::int64_t offset = sorted[sorted.size() / 2];
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::int64_t error = std::llabs(offsets[i] - offset);
    if (error > m.worstError) {
      m.worstError = error;
      m.describe = "tone " + std::to_string(i / 2 + 1) + (i % 2 ? " end" : " start") + " off by " +
                   std::to_string(offsets[i] - offset) + " frames";
    }
  }
  m.boundaries = offsets.size();
  return m;
}
