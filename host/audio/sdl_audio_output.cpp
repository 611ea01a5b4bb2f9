#include "host/audio/sdl_audio_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace host::audio {

namespace {

// Audio back ends (ALSA above all) print their own complaints to stderr when there is no
// device, straight into the terminal the program is drawing on. They are silenced while SDL
// looks for a device; SDL's own message is kept in Error().
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

SdlAudioOutput::SdlAudioOutput(pc::Machine& machine, SdlAudioOptions options,
                               std::unique_ptr<AudioDevice> device)
    : machine_(machine),
      options_(options),
      audio_(std::move(device)),
      tone_(options.rate, options.bufferSamples) {
  // Probe once, then close again (the audio subsystem too) until there is something to play.
  if (!Open(options_.rate)) return;
  Close();
  available_ = true;
  machine_.SetAudio(this);
}

SdlAudioOutput::~SdlAudioOutput() {
  if (machine_.Audio() == this) machine_.SetAudio(nullptr);
  Close();
}

void SdlAudioOutput::SpeakerChanging(uint32_t hz) {
  if (available_ && hz != 0 && device_ == 0) Open(rate_ ? rate_ : options_.rate);
}

bool SdlAudioOutput::Open(uint32_t rate) {
  QuietStderr quiet;
  // SDL's audio subsystem runs only while a device is open: with ALSA it keeps a hot-plug thread
  // that wakes ten times a second.
  if (!subsystemOpen_) {
    if (!audio_->StartSubsystem(error_)) return false;
    subsystemOpen_ = true;
  }
  device_ = audio_->Open(rate, options_.bufferSamples, &SdlAudioOutput::Callback, this, error_);
  if (device_ == 0) {
    Close();
    return false;
  }
  error_.clear();
  rate_ = rate;
  tone_ = SpeakerTone(rate, options_.bufferSamples);
  machine_.SpeakerUnit().TakeChanges();  // changes from while the device was closed are past
  audio_->Play(device_);
  return true;
}

void SdlAudioOutput::Close() {
  if (device_ != 0) {
    audio_->Close(device_);  // waits for a running callback to return
    device_ = 0;
  }
  if (subsystemOpen_) {
    audio_->StopSubsystem();
    subsystemOpen_ = false;
  }
}

void SdlAudioOutput::Callback(void* user, uint8_t* stream, int length) {
  auto* self = static_cast<SdlAudioOutput*>(user);
  const auto count = static_cast<size_t>(length);
  if (self->render_) {
    self->render_(stream, count);
  } else {
    std::memset(stream, 128, count);
  }
  const auto changes = self->machine_.SpeakerUnit().TakeChanges();
  self->tone_.Mix(changes, stream, count);
}

bool SdlAudioOutput::Start(uint32_t rate,
                           std::function<void(uint8_t* samples, size_t count)> render) {
  if (!available_ || lockDepth_ > 0) return false;
  if (device_ != 0 && rate != rate_) Close();
  if (device_ == 0) {
    render_ = std::move(render);  // no callback runs while the device is closed
    if (Open(rate)) return true;
    render_ = nullptr;
    return false;
  }
  audio_->Lock(device_);
  render_ = std::move(render);
  audio_->Unlock(device_);
  return true;
}

void SdlAudioOutput::Stop() {
  if (device_ == 0 || lockDepth_ > 0) {
    render_ = nullptr;
    return;
  }
  audio_->Lock(device_);
  render_ = nullptr;
  audio_->Unlock(device_);
  // Nothing left to play unless the speaker sounds: let the audio thread go.
  if (machine_.SpeakerUnit().Frequency() == 0) Close();
}

void SdlAudioOutput::Lock() {
  ++lockDepth_;
  if (device_ != 0) {
    audio_->Lock(device_);
    ++deviceLocks_;
  }
}

void SdlAudioOutput::Unlock() {
  if (lockDepth_ == 0) return;
  --lockDepth_;
  // Undo only the locks that were taken on the open device, the last ones first.
  if (deviceLocks_ > lockDepth_) {
    --deviceLocks_;
    if (device_ != 0) audio_->Unlock(device_);
  }
}

}  // namespace host::audio
