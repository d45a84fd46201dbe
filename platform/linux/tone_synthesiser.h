#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/tone_shape.h"

// Turns a queue of sounds (a frequency and a length in tone steps of 2048/1193180 s) into
// 16-bit mono samples at a sound card's rate. The pure half of the real tone device: no
// device, no clock, no thread; the caller serialises every call.
//
// Frames are numbered from 0 for the whole life of the synthesiser. Sounds queued back to
// back form a run: every sound of a run starts and ends at the frame nearest to its exact
// place on the step grid counted from the run's start, so no error builds up over a run of
// any length. A sound queued after rendering has passed the end of the queue begins a new
// run at the render position; the first sound after construction or clear() begins one after
// the lead given at construction.
//
// A shaped tone (a sine, or edges of R frames) that the grid places at frames [s, e) rises as
// (1 - cos(pi (t - s) / R)) / 2 over [s, s + R) and falls as (1 + cos(pi (t - e) / R)) / 2 over
// [e, e + R): every edge passes half amplitude R/2 after its grid point, so every element and
// gap keeps its exact length at half amplitude, and the sound is R/2 late. An edge is
// shortened where the tone, or the silence next to it, is shorter than R: it is shortened
// about its middle, both edges of a tone alike, so that a rise of r frames runs over
// [s + (R - r)/2, s + (R + r)/2) and a fall of f over [e + (R - f)/2, e + (R + f)/2), and
// every half-amplitude point stays R/2 after its grid point whatever the lengths.
//
// A tone's rise is fixed when it is queued, before any of it is rendered: at most R, the
// tone's length and the silence right before it. Its fall starts as long as its rise and is
// shortened to the silence after it when that is queued, which may be after the rise was
// rendered but is always before any of the fall is (rendering stops at the end of the queue,
// and an edge shortened about its middle never begins before its grid point). So nothing
// rendered ever changes, and rise and fall are alike unless the silence after the tone is
// shorter than the rise; the fall, the next rise, and each tone's two edges never overlap.
// Two tones back to back cross-fade over the same length at a constant level. The last
// tone's fall rings on past the end of the queue.
class ToneSynthesiser {
 public:
  // The peak of the square wave: about a quarter of full scale.
  static constexpr std::int16_t kAmplitude = 8000;
  // The peak of the sine, as loud as the square wave (the same power).
  static constexpr double kSineAmplitude = kAmplitude * 1.4142135623730951;

  // `runLeadFrames` of silence go before the first sound after construction or clear(): a
  // cushion for a stream that starts as soon as it holds that much.
  explicit ToneSynthesiser(unsigned sampleRate, std::int64_t runLeadFrames = 0,
                           ToneShape shape = {});

  unsigned sampleRate() const { return sampleRate_; }

  // Queues a sound behind the others and returns the frame at which it ends. A frequency of 0
  // or 32767 (or any outside 1 to 32766) is silent; any other is a square wave at
  // 1193180 / floor(1193180 / frequency) Hz that starts on its high half (a sine: at phase 0),
  // in the shape given at construction.
  std::int64_t enqueue(std::int16_t frequency, std::uint16_t steps);
  // Renders the next out.size() frames, not yet rounded (a render stage quantises them); where
  // no sound is queued they are silent.
  void render(std::span<double> out);
  // The same, quantised as the plain render stage does.
  void render(std::span<std::int16_t> out);
  // Drops every queued sound; rendering goes on in silence and the next sound begins a run.
  void clear();
  // Moves rendering on by `frames` of silence without producing them, once every queued
  // sound has been rendered to its end (otherwise does nothing).
  void skipSilence(std::int64_t frames);

  // The number of the next frame render() will produce.
  std::int64_t renderedFrames() const { return rendered_; }
  // The frame at which the last queued sound starts.
  std::int64_t queuedStart() const { return queuedStart_; }
  // The frame at which the last queued sound ends (at most renderedFrames() once it has been
  // rendered, or when nothing was ever queued).
  std::int64_t queuedEnd() const { return queuedEnd_; }
  // Frames of queued sound not yet rendered. The fall of a shaped tone past the end of the
  // queue is not counted: it waits for what follows (it is rendered with the silence after).
  std::int64_t framesLeft() const { return queuedEnd_ > rendered_ ? queuedEnd_ - rendered_ : 0; }
  // The frame where the queued sound falls silent, the fall of the last shaped tone included.
  std::int64_t soundEnd() const { return std::max(queuedEnd_, ringingEnd_); }

  // The frame of the step grid point `steps` after a run's start, counted from that start.
  std::int64_t framesForSteps(std::int64_t steps) const;

 private:
  struct Sound {
    std::int64_t startFrame;
    std::int64_t endFrame;
    std::int64_t period;    // of the square wave, in 1/sampleRate cycles; 0 for silence
    std::int64_t phase;     // position in the period at the next frame, same unit
    std::int64_t rise = 0;  // frames of the edges of a shaped tone
    std::int64_t fall = 0;
  };

  // Renders shaped tones, which overlap in their edges, frame by frame.
  void renderShaped(std::span<double> out);
  // One frame of a shaped tone at `frame`, advancing its phase.
  double shapedValue(Sound& s, std::int64_t frame) const;
  // The frame after the last one of a sound, the fall of a shaped tone included.
  std::int64_t fallEnd(const Sound& s) const;

  unsigned sampleRate_;
  std::int64_t runLeadFrames_;
  ToneShape shape_;
  std::int64_t riseFrames_ = 0;
  std::int64_t ringingEnd_ = 0;  // where the fall of the last shaped tone ends
  std::deque<Sound> queue_;
  std::int64_t rendered_ = 0;
  std::int64_t queuedStart_ = 0;
  std::int64_t queuedEnd_ = 0;
  std::vector<double> unrounded_;  // for render() into 16 bits
  bool inRun_ = false;
  std::int64_t runStartFrame_ = 0;
  std::int64_t runSteps_ = 0;
};
