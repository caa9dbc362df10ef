// The speaker on SDL's audio device: the band-limited square wave is rendered in the
// audio callback from events the game thread hands over, so a tone can be
// switched off exactly when it was meant to end (queued audio could not be
// taken back). The device is opened and closed by a thread of the
// speaker's own, never by the game's thread.
#include "console/speaker.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "backends/shared/audio/sdl_audio_library.h"
#include "backends/shared/audio/sdl_support.h"
#include "backends/shared/tone/square_wave.h"
#include "console/clock.h"

namespace zq {

namespace {

constexpr int kSampleRate = 48000;
// The latency is three buffers: 5 ms ones (a whole number of milliseconds,
// so drivers that pace themselves in milliseconds keep time).
constexpr int kLatencyBuffers = 3;
constexpr int kBufferFrames =
    static_cast<int>(kSampleRate * kSpeakerLatencyMillis / kLatencyBuffers / 1000);
static_assert(kBufferFrames * kLatencyBuffers * 1000 == kSampleRate * kSpeakerLatencyMillis);
// An open device costs a wake-up of its thread every buffer even in
// silence; after this long without a sound it is closed.
constexpr Millis kCloseAfterSilence = 1000;
// How long the end of the program waits for a device still being opened.
constexpr Millis kOpenAllowance = 250;
// What a busy machine may keep the audio thread from running; only a tone
// left sounding (or a stalled device) waits this long at the end.
constexpr Millis kSchedulingAllowance = 200;

class DeviceSpeaker final : public Speaker {
 public:
  DeviceSpeaker() = default;
  DeviceSpeaker(const DeviceSpeaker&) = delete;
  DeviceSpeaker& operator=(const DeviceSpeaker&) = delete;

  ~DeviceSpeaker() override {
    Drain();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_started_) pthread_join(thread_, nullptr);
  }

  void Event(int frequency, Millis at) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::kSilent) return;
    last_at_ = std::max(last_at_, at);
    if (state_ == State::kClosed) {
      // Silence needs no device, and an off before any tone changes nothing.
      if (frequency == 0 && inbox_.empty()) return;
      inbox_.push_back(ToneEvent{frequency, at});
      if (frequency != 0) RequestOpen();
      return;
    }
    inbox_.push_back(ToneEvent{frequency, at});
    quiet_ = false;
  }

  bool Drain() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::kSilent || state_ == State::kClosed) return true;
    // The device's own pace decides when the last event is played: the
    // frames it still has to go, a tenth more for a device slower than the
    // clock, and a few buffers for the one that holds the end.
    const double now = SteadyMillisExact();
    double left = std::max(0.0, static_cast<double>(last_at_) - now) +
                  (state_ == State::kOpen ? delay_ms_ : latency_ms_);
    if (state_ == State::kOpening) left += kOpenAllowance;
    const double deadline =
        now + 1.1 * left + 3.0 * kBufferFrames * 1000.0 / kSampleRate + kSchedulingAllowance;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(static_cast<int64_t>((deadline - now) * 1000.0));
    return played_.wait_until(lock, until, [&] {
      return state_ == State::kSilent || state_ == State::kClosed ||
             (state_ == State::kOpen && quiet_ && inbox_.empty());
    });
  }

  std::optional<double> LastOnsetDelay() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return onset_delay_ms_;
  }

  std::string Description() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    switch (state_) {
      case State::kSilent:
        return "silent";
      case State::kClosed:
        return "closed";
      case State::kOpening:
        return "opening";
      default:
        return description_;
    }
  }

  // Opens the device at once and waits until it is open (or known not to be).
  void OpenNow() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::kClosed) RequestOpen();
    played_.wait(lock, [&] { return state_ != State::kOpening; });
  }

 private:
  enum class State { kClosed, kOpening, kOpen, kClosing, kSilent };

  // Called with mutex_ held.
  void RequestOpen() {
    state_ = State::kOpening;
    if (!thread_started_) {
      // Without a thread the game runs silent: the game's thread never
      // opens the device, so its signals stay its own.
      thread_started_ = pthread_create(&thread_, nullptr, &DeviceSpeaker::ThreadMain, this) == 0;
      if (!thread_started_) {
        state_ = State::kSilent;
        inbox_.clear();
        played_.notify_all();
        return;
      }
    }
    wake_.notify_all();
  }

  static void* ThreadMain(void* self) {
    sdl::KeepSignalsOff();
    static_cast<DeviceSpeaker*>(self)->Run();
    return nullptr;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      switch (state_) {
        case State::kOpening: {
          lock.unlock();
          const bool opened = OpenDevice();
          lock.lock();
          state_ = opened ? State::kOpen : State::kSilent;
          if (!opened) inbox_.clear();
          played_.notify_all();
          if (opened) {
            lock.unlock();
            sdl_->PauseAudioDevice(device_, 0);
            lock.lock();
          }
          break;
        }
        case State::kOpen: {
          const Millis idle_for = static_cast<Millis>(SteadyMillisExact()) - quiet_since_;
          if (quiet_ && inbox_.empty() && idle_for >= kCloseAfterSilence) {
            CloseDevice(lock);
            break;
          }
          wake_.wait_for(lock, std::chrono::milliseconds(quiet_ ? kCloseAfterSilence - idle_for
                                                                : kCloseAfterSilence));
          break;
        }
        default:
          wake_.wait(lock);
          break;
      }
    }
    if (device_ != 0) CloseDevice(lock);
    lock.unlock();
    if (!sdl_) return;
    if (initialised_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    // SDL keeps its error text per thread, and frees it by itself only for
    // the threads it starts.
    sdl_->TLSCleanup();
    sdl_.reset();
  }

  bool OpenDevice() {
    if (!initialised_) {
      sdl_ = sdl::SdlAudioLibrary::Load();
      if (!sdl_) return false;
      sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      sdl_->LogSetOutputFunction(sdl::DiscardLog, nullptr);
      // Libraries below SDL (ALSA's, for one) print straight to stderr when
      // there is no device; the game may be on that terminal.
      const sdl::StderrSilenced quiet;
      if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      initialised_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &DeviceSpeaker::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    {
      const sdl::StderrSilenced quiet;
      // No changes allowed: SDL converts to whatever the device needs, and
      // the renderer always works at 48 kHz mono.
      device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device_ == 0) return false;

    SquareWave::Params params;
    params.sample_rate = have.freq;
    params.latency_frames = kLatencyBuffers * have.samples;
    params.ramp_frames = std::max(static_cast<int>(have.freq * kSpeakerRampMillis / 1000), 1);
    const char* driver = sdl_->GetCurrentAudioDriver();
    const std::lock_guard<std::mutex> lock(mutex_);
    wave_.emplace(params);
    latency_ms_ = params.latency_frames * 1000.0 / have.freq;
    rate_ = have.freq;
    delay_ms_ = 0;
    quiet_ = false;
    description_ = std::string(driver ? driver : "?") + " " + std::to_string(have.freq) + " Hz " +
                   (SDL_AUDIO_ISFLOAT(have.format) ? "f" : "s") +
                   std::to_string(SDL_AUDIO_BITSIZE(have.format)) +
                   (SDL_AUDIO_ISBIGENDIAN(have.format) ? "be" : "le") + " " +
                   std::to_string(have.channels) + " ch " + std::to_string(have.samples) +
                   " frames";
    return true;
  }

  // Called with mutex_ held; SDL waits for the audio thread, which may be
  // waiting for the mutex in the callback, so the mutex is let go meanwhile.
  void CloseDevice(std::unique_lock<std::mutex>& lock) {
    state_ = State::kClosing;
    const SDL_AudioDeviceID device = device_;
    lock.unlock();
    sdl_->CloseAudioDevice(device);
    lock.lock();
    device_ = 0;
    wave_.reset();
    delay_ms_ = 0;
    // A tone given while the device was closing opens it again.
    const bool tone = std::any_of(inbox_.begin(), inbox_.end(),
                                  [](const ToneEvent& e) { return e.frequency != 0; });
    if (tone && !stop_) {
      state_ = State::kOpening;
    } else {
      state_ = State::kClosed;
      inbox_.clear();
    }
    played_.notify_all();
  }

  static void SDLCALL Callback(void* userdata, Uint8* stream, int length) {
    static_cast<DeviceSpeaker*>(userdata)->Fill(stream, length);
  }

  void Fill(Uint8* stream, int length) {
    const double now = SteadyMillisExact();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (state_ != State::kOpen) {
        std::fill(stream, stream + length, Uint8{0});
        return;
      }
      spare_.swap(inbox_);
    }
    // Quiet once a whole buffer is silent: the one before it, which held
    // the end of the last tone, has then been handed to the device.
    const bool was_idle = spare_.empty() && wave_->Idle();
    const int64_t first_frame = wave_->FramesRendered();
    for (const ToneEvent& event : spare_) wave_->Add(event);
    spare_.clear();
    // The device is mono signed 16-bit (SDL converts if the hardware differs).
    auto* samples = reinterpret_cast<int16_t*>(stream);
    wave_->Render(std::span<int16_t>(samples, static_cast<size_t>(length) / sizeof(int16_t)), now);
    const bool idle = was_idle && wave_->Idle();
    const auto onset = wave_->TakeOnset();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (onset) {
      onset_delay_ms_ = now + static_cast<double>(onset->frame - first_frame) * 1000.0 / rate_ -
                        static_cast<double>(onset->at);
    }
    // How long after its stamp an event is heard, as of this buffer.
    delay_ms_ = static_cast<double>(wave_->FramesUntil(last_at_)) * 1000.0 / rate_ -
                (static_cast<double>(last_at_) - now);
    if (idle && inbox_.empty() && !quiet_) {
      quiet_ = true;
      quiet_since_ = static_cast<Millis>(now);
      played_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;    // to the speaker's thread
  std::condition_variable played_;  // from it and from the callback
  State state_ = State::kClosed;
  bool stop_ = false;
  bool thread_started_ = false;
  pthread_t thread_{};
  std::vector<ToneEvent> inbox_;  // filled by the game thread
  Millis last_at_ = 0;            // the latest event's stamp
  // The wave has nothing to play (set by the callback, cleared by events).
  bool quiet_ = false;
  Millis quiet_since_ = 0;
  double latency_ms_ = 0;
  double rate_ = kSampleRate;
  double delay_ms_ = 0;  // from an event's stamp to the moment it is heard
  std::optional<double> onset_delay_ms_;
  std::string description_;

  // The speaker's thread only.
  std::unique_ptr<sdl::SdlAudioLibrary> sdl_;
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;

  // The callback's, while the device is open.
  std::vector<ToneEvent> spare_;
  std::optional<SquareWave> wave_;
};

}  // namespace

std::unique_ptr<Speaker> MakeSpeaker() { return std::make_unique<DeviceSpeaker>(); }

std::unique_ptr<Speaker> OpenSpeaker() {
  auto speaker = std::make_unique<DeviceSpeaker>();
  speaker->OpenNow();
  return speaker;
}

}  // namespace zq
