/*
 * Opens the ALSA tone device inside a wrapper that forwards the calls and limits how long
 * destruction may take. The caller owns the wrapper, while the cues and both setters reach the
 * ALSA device within it. They must therefore not be used once the wrapper is destroyed.
 */
#include "platform/linux/sound.h"

#include "platform/linux/alsa_tone_device.h"

namespace {

constexpr Cycles kCloseWithin = kCyclesPerSecond / 2;

// The device as the trainer holds it: closed within a bound.
class BoundedClose : public ToneDevice {
 public:
  explicit BoundedClose(std::unique_ptr<AlsaToneDevice> device) : device_(std::move(device)) {}
  // If close reports failure, release() gives up ownership without deleting, so the member's own
  // destructor does not free the device under the running thread.
  ~BoundedClose() override {
    // Its audio thread still uses it: left alive, as the program is ending.
    if (!device_->close(kCloseWithin)) (void)device_.release();
  }
  BoundedClose(const BoundedClose&) = delete;
  BoundedClose& operator=(const BoundedClose&) = delete;

  void waitForRoom() override { device_->waitForRoom(); }
  void enqueue(std::int16_t frequency, std::uint16_t steps) override {
    device_->enqueue(frequency, steps);
  }
  void enqueueRun(std::span<const ToneRequest> sounds) override { device_->enqueueRun(sounds); }
  bool callOnKeysDuringWaits(std::function<void()> hook) override {
    return device_->callOnKeysDuringWaits(std::move(hook));
  }
  void waitIdle() override { device_->waitIdle(); }
  void stopAll() override { device_->stopAll(); }
  AlsaToneDevice& device() { return *device_; }

 private:
  std::unique_ptr<AlsaToneDevice> device_;
};

}  // namespace

OpenedSound openSoundDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape,
                            RenderStage& stage) {
  auto device = std::make_unique<BoundedClose>(
      std::make_unique<AlsaToneDevice>(deviceName, clock, shape, stage));
  // Taken before the wrapper is moved into the result; the move passes on only the pointer, so
  // this reference and the lambdas capturing it stay valid.
  AlsaToneDevice& alsa = device->device();
  const unsigned rate = alsa.sampleRate();
  return {std::move(device), rate, &alsa,
          [&alsa](std::function<void()> watch) { alsa.whileStalled(std::move(watch)); },
          [&alsa](int descriptor) { alsa.keysArriveOn(descriptor); }};
}
