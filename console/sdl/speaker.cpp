// The speaker on SDL's audio device: the square wave is rendered in the
// audio callback from events the game thread hands over, so a tone can be
// switched off exactly when it was meant to end (queued audio could not be
// taken back).
#include "console/speaker.h"

#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <vector>

#include "console/sdl/sdl_support.h"
#include "console/sdl/square_wave.h"

namespace zq {

namespace {

constexpr int kSampleRate = 48000;
// 5 ms buffers (a whole number of milliseconds, so drivers that pace
// themselves in milliseconds keep time), applied three buffers late.
constexpr int kBufferFrames = 240;
constexpr int kLatencyBuffers = 3;
// A 1 ms fade at each end of a tone.
constexpr int kRampFrames = kSampleRate / 1000;
// The PC speaker is loud and harsh; a fifth of full scale is plenty.
constexpr int kAmplitude = 6500;

// The console's clock (steady_clock milliseconds), with the fraction kept.
double SteadyMillis() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class SilentSpeaker final : public Speaker {
 public:
  void Event(int /*frequency*/, Millis /*at*/) override {}
};

class SdlSpeaker final : public Speaker {
 public:
  static std::unique_ptr<Speaker> Open() {
    std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker);
    if (!speaker->Start()) return nullptr;
    return speaker;
  }

  ~SdlSpeaker() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Event(int frequency, Millis at) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    inbox_.push_back(ToneEvent{frequency, at});
  }

  std::string Description() const override { return description_; }

 private:
  SdlSpeaker() = default;

  bool Start() {
    sdl::PrepareSdl();
    const sdl::StderrSilenced quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;

    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &SdlSpeaker::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device needs, and the
    // renderer always works at 48 kHz mono.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;

    SquareWave::Params params;
    params.sample_rate = have.freq;
    params.latency_frames = kLatencyBuffers * have.samples;
    params.ramp_frames = std::max(have.freq / 1000, 1);
    params.amplitude = kAmplitude;
    wave_.emplace(params);
    inbox_.reserve(256);
    spare_.reserve(256);

    const char* driver = SDL_GetCurrentAudioDriver();
    description_ = std::string(driver ? driver : "?") + " " + std::to_string(have.freq) + " Hz " +
                   (SDL_AUDIO_ISFLOAT(have.format) ? "f" : "s") +
                   std::to_string(SDL_AUDIO_BITSIZE(have.format)) +
                   (SDL_AUDIO_ISBIGENDIAN(have.format) ? "be" : "le") + " " +
                   std::to_string(have.channels) + " ch " + std::to_string(have.samples) +
                   " frames";
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  static void SDLCALL Callback(void* userdata, Uint8* stream, int length) {
    static_cast<SdlSpeaker*>(userdata)->Fill(stream, length);
  }

  void Fill(Uint8* stream, int length) {
    const double now = SteadyMillis();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      spare_.swap(inbox_);
    }
    for (const ToneEvent& event : spare_) wave_->Add(event);
    spare_.clear();
    // The device is mono signed 16-bit (SDL converts if the hardware differs).
    auto* samples = reinterpret_cast<int16_t*>(stream);
    wave_->Render(std::span<int16_t>(samples, static_cast<size_t>(length) / sizeof(int16_t)), now);
  }

  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
  std::string description_;
  std::mutex mutex_;
  std::vector<ToneEvent> inbox_;  // filled by the game thread under mutex_
  std::vector<ToneEvent> spare_;  // the callback's side of the swap
  std::optional<SquareWave> wave_;
};

class BackgroundSpeaker final : public Speaker {
 public:
  // An SDL thread rather than std::thread: SDL frees what it keeps per
  // thread (its error text) only for threads it started itself.
  BackgroundSpeaker() : opener_(SDL_CreateThread(&BackgroundSpeaker::Open, "zq-audio-open", this)) {
    if (opener_ == nullptr) Open(this);
  }
  ~BackgroundSpeaker() override {
    if (opener_ != nullptr) SDL_WaitThread(opener_, nullptr);
  }

  void Event(int frequency, Millis at) override {
    if (ready_.load(std::memory_order_acquire)) opened_->Event(frequency, at);
  }
  std::string Description() const override {
    return ready_.load(std::memory_order_acquire) ? opened_->Description() : "opening";
  }

 private:
  static int SDLCALL Open(void* self) {
    // The game's signal handlers belong to its own thread: this one, and the
    // audio thread SDL starts from it, take none of them.
    sigset_t outside;
    sigemptyset(&outside);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT})
      sigaddset(&outside, sig);
    pthread_sigmask(SIG_BLOCK, &outside, nullptr);
    auto* speaker = static_cast<BackgroundSpeaker*>(self);
    speaker->opened_ = OpenSpeaker();
    speaker->ready_.store(true, std::memory_order_release);
    return 0;
  }

  std::unique_ptr<Speaker> opened_;
  std::atomic<bool> ready_{false};
  SDL_Thread* opener_;  // last: it starts once the members it sets exist
};

}  // namespace

std::unique_ptr<Speaker> OpenSpeaker() {
  if (auto speaker = SdlSpeaker::Open()) return speaker;
  return std::make_unique<SilentSpeaker>();
}

std::unique_ptr<Speaker> OpenSpeakerInBackground() { return std::make_unique<BackgroundSpeaker>(); }

}  // namespace zq
