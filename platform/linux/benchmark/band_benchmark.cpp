// The cost of the band in the render: a minute of 48 kHz sound, a sine callsign mixed block
// by block as the audio thread does, with noise alone (level 1) and with every condition
// (level 5: fading, flutter drawn for the sending, crashes of level 3, and its three
// interfering stations keyed through the whole minute), the most other stations there can be
// (seven: --qrm 3 --pileup 5) over level 5 as arg 7, and the plain stage for comparison. The
// share of one core that sending through the stage takes is the counter core_percent_at_48k.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/linux/band.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/other_station.h"

namespace {

constexpr unsigned kRate = 48000;
constexpr std::int64_t kFrames = 60 * kRate;
constexpr std::size_t kBlock = 1024;

// `count` stations keyed through the whole minute, as dots and dashes at 20 % above the
// callsign's speed, around its pitch of 700 Hz.
std::vector<OtherStation> stationsOnAir(int count) {
  std::vector<OtherStation> stations;
  for (int k = 0; k < count; ++k) {
    OtherStation s;
    s.offsetHz = (k % 2 ? -1 : 1) * (60 + 50 * k);
    s.frequency = static_cast<std::int16_t>(700 + s.offsetHz);
    s.levelDb = -3 - 2 * k;
    s.startSeconds = 0.1 * k;
    for (std::int64_t steps = 0; steps < 60 * 583;) {
      const std::uint16_t tone = s.keying.size() % 4 ? 30 : 90;
      s.keying.push_back(tone);
      s.keying.push_back(30);
      steps += tone + 30;
    }
    s.keying.pop_back();
    stations.push_back(s);
  }
  return stations;
}

// Level 0 is the plain stage; 7 is level 5 with seven other stations.
void mixBand(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  BandConditions conditions = bandLevel(std::min(level, 5));
  const int stations = level == 7 ? 7 : conditions.qrm;
  conditions.always = true;  // a minute of band, however long the callsign
  // A seed whose sending flutters, so that level 5 runs both faders.
  conditions.seed = 3;
  // The callsign's sound, made once: only the stage is measured.
  ToneSynthesiser synth(kRate, 0, ToneShape{ToneShape::Waveform::kSine, 5});
  synth.enqueue(0, 700);
  for (int i = 0; synth.queuedEnd() < kFrames; ++i) {
    synth.enqueue(700, i % 3 ? 36 : 108);
    synth.enqueue(0, 36);
  }
  std::vector<double> wanted(static_cast<std::size_t>(kFrames));
  synth.render(std::span(wanted));
  std::vector<std::int16_t> block(kBlock);
  std::int64_t frames = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::unique_ptr<Band> band;
    RenderStage* stage = &plainRender();
    if (level > 0) {
      band = std::make_unique<Band>(conditions, kRate);
      band->stationsComing(stationsOnAir(stations));
      band->sendingComes(1, 1, 700, 0);
      band->queued(kRate, 2 * kRate, 700);
      stage = band.get();
    }
    for (std::int64_t first = 0; first + static_cast<std::int64_t>(kBlock) <= kFrames;
         first += static_cast<std::int64_t>(kBlock)) {
      stage->process(std::span(wanted).subspan(static_cast<std::size_t>(first), kBlock), block,
                     first);
      benchmark::DoNotOptimize(block.data());
    }
    frames += kFrames;
  }
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The time spent over the sound's time, in percent.
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
  state.counters["core_percent_at_48k"] =
      100 * spent.count() / (static_cast<double>(frames) / kRate);
  state.SetItemsProcessed(frames);
}
BENCHMARK(mixBand)->Arg(0)->Arg(1)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
