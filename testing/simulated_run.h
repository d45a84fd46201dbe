#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "exercise/exercise.h"
#include "exercise/history_recorder.h"
#include "files/history_format.h"
#include "platform/sim/sim_answer_history.h"
#include "platform/sim/sim_platform.h"
#include "testing/exercise_end.h"

// Test help: one simulated run of the trainer, with its answer history recorded through the
// trainer's own recorder (process id `processId`, the opt-in options named `options`), and what the
// run left: the history's rows, the screen, the end of the last tone.
struct SimulatedRun {
  SimPlatform sim;
  SimAnswerHistory history{sim.clock};
  HistoryRecorder recorder;
  std::optional<Exercise> exercise;

  explicit SimulatedRun(long processId = 4242, std::string options = "-")
      : recorder(history, processId, std::move(options)) {}

  // Runs the whole program with the argument text `arguments` on the keys scripted so far,
  // with `options`, recording the history unless `recording` is false (as the trainer does
  // with --history); returns the exit status.
  int run(const std::string& arguments, bool recording = true, ExerciseOptions options = {}) {
    sim.process.arguments = {arguments};
    options.timesKeysWhileSending = recording;
    exercise.emplace(sim.platform, options);
    if (recording) exercise->observe(recorder);
    return statusAtTheEnd(*exercise);
  }

  // The rows of the history, read back as its readers read them; a faulty line fails.
  std::vector<HistoryRow> rows() const {
    std::istringstream in(history.text);
    return readHistory(in, [](const std::string& w) { ADD_FAILURE() << w; });
  }
  // `length` characters of screen row `r` from `column` (1-based).
  std::string at(int r, int column, std::size_t length) {
    return sim.screen.rowText(r).substr(column - 1, length);
  }
  std::vector<std::string> screenRows() {
    std::vector<std::string> all;
    for (int r = 1; r <= 25; ++r) all.push_back(sim.screen.rowText(r));
    return all;
  }
  // The end of the last Morse tone heard so far, from the tone log.
  Cycles lastToneEnd() const {
    Cycles end = 0;
    for (const auto& sound : sim.tones.log())
      if (sound.frequency != kSilence) end = sound.start + sound.steps * kCyclesPerStep;
    return end;
  }
};
