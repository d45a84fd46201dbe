#pragma once

// How a tone sounds: the waveform and the length of its raised-cosine edges. The default, a
// square wave keyed hard, is the tone generator's own sound.
struct ToneShape {
  enum class Waveform { kSquare, kSine };
  Waveform waveform = Waveform::kSquare;
  double riseMs = 0;  // 0 to 20

  bool isPlain() const { return waveform == Waveform::kSquare && riseMs == 0; }
};
