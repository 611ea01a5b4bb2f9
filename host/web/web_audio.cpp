/*
 * Plays the program's samples and the speaker's tone through one page stream, opened only when
 * either needs it. Start and SpeakerChanging both go through Open, which fixes the rate and builds
 * the tone mixer for it. Render fills a block with samples or silence, mixes the tone in and
 * converts the result to floats.
 */
#include "host/web/web_audio.h"

#include <cstring>

#include "host/web/web_page.h"

namespace host::web {

WebAudioOutput::WebAudioOutput(pc::Machine& machine, uint32_t rate)
    : machine_(machine), defaultRate_(rate) {
  available_ = quorvelin_audio_available() != 0;
  if (!available_) return;
  machine_.SetAudio(this);
}

WebAudioOutput::~WebAudioOutput() {
  // Another output set in the meantime stays attached.
  if (machine_.Audio() == this) machine_.SetAudio(nullptr);
  Close();
}

void WebAudioOutput::SpeakerChanging(uint32_t hz) {
  if (available_ && hz != 0 && !open_) Open(rate_ ? rate_ : defaultRate_);
}

bool WebAudioOutput::Open(uint32_t rate) {
  if (!quorvelin_audio_open(rate)) return false;
  open_ = true;
  rate_ = rate;
  tone_.emplace(rate, kBlockSamples);
  machine_.SpeakerUnit().TakeChanges();  // changes from while the output was closed are past
  return true;
}

void WebAudioOutput::Close() {
  if (!open_) return;
  quorvelin_audio_close();
  open_ = false;
}

bool WebAudioOutput::Start(uint32_t rate,
                           std::function<void(uint8_t* samples, size_t count)> render) {
  if (!available_ || lockDepth_ > 0) return false;
  // The stream and tone_ were built for the old rate, so a new one needs a fresh Open.
  if (open_ && rate != rate_) Close();
  render_ = std::move(render);
  if (open_ || Open(rate)) return true;
  render_ = nullptr;
  return false;
}

void WebAudioOutput::Stop() {
  render_ = nullptr;
  // Nothing left to play unless the speaker sounds: the page's audio goes idle.
  if (lockDepth_ == 0 && machine_.SpeakerUnit().Frequency() == 0) Close();
}

const float* WebAudioOutput::Render(size_t count) {
  samples_.resize(count);
  floats_.resize(count);
  if (render_) {
    render_(samples_.data(), count);
  } else {
    // 128 is the midpoint of unsigned 8-bit samples, hence silence.
    std::memset(samples_.data(), 128, count);
  }
  if (tone_) tone_->Mix(machine_.SpeakerUnit().TakeChanges(), samples_.data(), count);
  // 0 becomes -1.0, 128 becomes 0.0 and 255 about 0.992.
  for (size_t i = 0; i < count; ++i)
    floats_[i] = (static_cast<float>(samples_[i]) - 128.0f) / 128.0f;
  return floats_.data();
}

}  // namespace host::web
