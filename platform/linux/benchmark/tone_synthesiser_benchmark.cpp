// The synthesiser's speed (frames rendered per second) and its accuracy (the largest distance
// of a sound's boundary from its exact place on the step grid, over 10,000 elements). The
// program fails when a boundary lies more than half a sample from its place or is lost, so
// the accuracy run doubles as a test.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "morse/tone_output.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"

namespace {

// Every boundary must land on the sample nearest its exact place.
constexpr double kMostBoundaryError = 0.5;
bool accuracyFailed = false;

// Morse-like elements at a speed: tones of one or three dots, each followed by one dot of
// silence, and now and then a character gap.
std::vector<std::pair<std::int16_t, std::uint16_t>> elements(std::size_t count, float dotTicks,
                                                             std::mt19937& random) {
  std::vector<std::pair<std::int16_t, std::uint16_t>> out;
  std::bernoulli_distribution dash(0.5);
  std::bernoulli_distribution characterEnd(0.3);
  while (out.size() < count) {
    out.emplace_back(700, toneStepsFor(dash(random) ? dotTicks * 3.0f : dotTicks));
    out.emplace_back(32767, toneStepsFor(dotTicks));
    if (characterEnd(random)) out.emplace_back(32767, toneStepsFor(dotTicks * 2.0f));
  }
  out.resize(count);
  return out;
}

// Renders 10,000 elements at 200 CPM; with the second argument 1, as a sine with 5 ms edges.
void renderMorse(benchmark::State& state) {
  const auto rate = static_cast<unsigned>(state.range(0));
  const ToneShape shape = state.range(1) ? ToneShape{ToneShape::Waveform::kSine, 5} : ToneShape{};
  std::mt19937 random(1);
  const auto sounds = elements(10000, 0.546f, random);
  std::vector<std::int16_t> block(480);
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ToneSynthesiser synth(rate, 0, shape);
    for (auto [frequency, steps] : sounds) synth.enqueue(frequency, steps);
    state.ResumeTiming();
    while (synth.framesLeft() > 0) {
      synth.render(block);
      frames += static_cast<std::int64_t>(block.size());
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(frames);
  state.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(renderMorse)
    ->Args({44100, 0})
    ->Args({48000, 0})
    ->Args({48000, 1})
    ->Unit(benchmark::kMillisecond);

// Renders 10,000 elements at each speed from dotTicks 3.0 to 0.1 and measures every boundary
// between sound and silence against its exact place.
void boundaryError(benchmark::State& state) {
  const auto rate = static_cast<unsigned>(state.range(0));
  double worst = 0;
  for (auto _ : state) {
    for (float dotTicks : {3.0f, 1.092f, 0.546f, 0.2f, 0.1f}) {
      std::mt19937 random(2);
      const auto sounds = elements(10000, dotTicks, random);
      ToneSynthesiser synth(rate);
      std::vector<double> exact;  // the exact frame of each boundary between tone and silence
      std::int64_t steps = 0;
      for (std::size_t i = 0; i < sounds.size(); ++i) {
        synth.enqueue(sounds[i].first, sounds[i].second);
        steps += sounds[i].second;
        bool tone = sounds[i].first != 32767;
        bool nextTone = i + 1 < sounds.size() && sounds[i + 1].first != 32767;
        if (tone != nextTone) {
          exact.push_back(static_cast<double>(steps) * kCyclesPerStep * rate / kCyclesPerSecond);
        }
      }
      std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.framesLeft()) + 1);
      synth.render(samples);
      std::size_t next = 0;
      for (std::size_t i = 1; i < samples.size() && next < exact.size(); ++i) {
        if ((samples[i] != 0) != (samples[i - 1] != 0)) {
          worst = std::max(worst, std::abs(static_cast<double>(i) - exact[next]));
          ++next;
        }
      }
      if (next != exact.size() - 1 && next != exact.size()) worst = 1e9;  // a boundary was lost
    }
  }
  state.counters["max_boundary_error_samples"] = worst;
  if (worst > kMostBoundaryError) {
    accuracyFailed = true;
    state.SkipWithError("a boundary lies more than half a sample from its place, or was lost");
  }
}
BENCHMARK(boundaryError)->Arg(44100)->Arg(48000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return accuracyFailed ? 1 : 0;
}
