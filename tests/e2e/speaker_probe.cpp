// Test-only program for the speaker's end-to-end check.
//   speaker_probe play              plays a known tone sequence through
//                                   OpenSpeaker(), printing the device format
//   speaker_probe analyze FILE RATE lists the tones in a raw mono s16le file:
//                                   start and length in ms, frequency in Hz
//   speaker_probe open              how long OpenSpeaker() takes, and what it
//                                   opened
//   speaker_probe silence           a 20 ms tone, 1.5 s of silence (the
//                                   device closes), then a 5 ms tone; prints
//                                   the speaker's state in the silence
//   speaker_probe latency RUNS      how long after it is asked for a tone
//                                   reaches the device: the first tone, then
//                                   RUNS times one while the device is open
//                                   and one after 1.5 s of silence
//   speaker_probe wipe KIND         runs one screen wipe with sound on, as the
//                                   programs run their last one, and ends at
//                                   once after it
//   speaker_probe purity FILE RATE KIND
//                                   reads that wipe's recording tone by tone:
//                                   the strongest component of each that is no
//                                   harmonic, against its fundamental
//   speaker_probe wipe-cpu KIND RUNS
//                                   the CPU the speaker's threads take while
//                                   the wipe plays on an open device, RUNS times
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/speaker.h"
#include "game/game_state.h"
#include "presentation/wipes.h"
#include "support/spectrum.h"

namespace {

zq::Millis NowMillis() { return zq::SteadyMillis(); }

void SleepUntil(zq::Millis t) { std::this_thread::sleep_until(zq::SteadyTimePoint(t)); }

// The sequence the end-to-end script expects: tones as the console sends
// them (off, on, pause, off), each stamped with its planned time. Each run
// of tones is given at once, halfway through the pause before it: a thread
// that wakes late on a busy machine then changes no tone (the speaker
// plays what its stamps say), and the speaker still has the first half of
// each pause to itself, idle, as between a game's tones.
int Play() {
  auto speaker = zq::OpenSpeaker();
  std::printf("%s\n", speaker->Description().c_str());
  std::fflush(stdout);
  struct Step {
    int frequency;  // 0 = a pause in silence
    int length_ms;
  };
  const Step steps[] = {{440, 300}, {0, 200},  {1000, 200}, {2000, 100},
                        {0, 100},   {3000, 5}, {0, 300}};
  zq::Millis t = NowMillis() + 50;
  SleepUntil(t);
  for (const Step& step : steps) {
    if (step.frequency == 0) {
      speaker->Event(0, t);
      SleepUntil(t + step.length_ms / 2);
    } else {
      speaker->Event(0, t);
      speaker->Event(step.frequency, t);
    }
    t += step.length_ms;
  }
  speaker->Event(0, t);
  SleepUntil(t + 100);
  return 0;
}

// The console on the real clock and the programs' speaker; no screen.
class SpeakerOnlyBackend final : public zq::Backend {
 public:
  explicit SpeakerOnlyBackend(std::unique_ptr<zq::Speaker> speaker)
      : speaker_(std::move(speaker)) {}
  void Present(const zq::TextScreen&) override {}
  std::optional<zq::KeyEvent> PollKey() override { return std::nullopt; }
  std::optional<zq::KeyEvent> WaitKey() override { return std::nullopt; }
  // The clock the wipe is stamped with runs as planned: a pause that a busy
  // machine stretches does not stretch the stamps of the tones after it, so
  // the recording shows what the speaker makes of the game's own times (it
  // is still played in real time, each event given before it is due).
  zq::Millis Now() override {
    if (!planned_) planned_ = NowMillis();
    return *planned_;
  }
  void SleepUntil(zq::Millis t) override {
    ::SleepUntil(t);
    planned_ = std::max(Now(), t);
  }
  void Speaker(int frequency, zq::Millis at) override { speaker_->Event(frequency, at); }
  bool IsColourDisplay() override { return true; }

 private:
  std::unique_ptr<zq::Speaker> speaker_;
  std::optional<zq::Millis> planned_;
};

// One wipe with sound on, on a fresh console seeded as every run of the
// probe is, so it plays the same tones each time.
void RunWipe(zq::Backend& backend, int kind) {
  zq::Console con(backend, zq::ConsoleOptions{{}, 1});
  zq::GameState g(con);
  con.SeedRandom();
  con.SetTextMode(zq::TextMode::k40Columns);
  zq::Wipe(g.con, g.progress.fill_string, 0, static_cast<zq::WipeKind>(kind), true);
}

int Wipe(int kind) {
  SpeakerOnlyBackend backend(zq::MakeSpeaker());
  RunWipe(backend, kind);
  return 0;  // the speaker goes with the backend, as at the end of a program
}

std::vector<int16_t> ReadRaw(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int16_t> s;
  unsigned char bytes[2];
  while (in.read(reinterpret_cast<char*>(bytes), 2)) {
    s.push_back(static_cast<int16_t>(bytes[0] | (bytes[1] << 8)));
  }
  return s;
}

// The wipe's tones, as the scripted console's virtual clock plays them:
// start and end in ms from the first tone's start, and the frequency.
struct PlannedTone {
  zq::Millis start, end;
  int frequency;
};
std::vector<PlannedTone> PlannedTones(int kind) {
  zq::ScriptedBackend scripted;
  RunWipe(scripted, kind);
  std::vector<PlannedTone> tones;
  const auto& events = scripted.SpeakerEvents();
  for (const auto& event : events) {
    // An off and an on at the same moment change the frequency in place.
    if (!tones.empty() && tones.back().end < 0) tones.back().end = event.at;
    if (event.frequency != 0) tones.push_back({event.at, -1, event.frequency});
  }
  if (tones.empty() || tones.back().end < 0) return {};  // none, or one left sounding
  const zq::Millis first = tones.front().start;
  for (PlannedTone& tone : tones) {
    tone.start -= first;
    tone.end -= first;
  }
  return tones;
}

// Each tone of the recorded wipe, read inside its own length (away from the
// fades and the changes of frequency, which are not steady tones).
int Purity(const char* path, int rate, int kind) {
  const std::vector<int16_t> s = ReadRaw(path);
  const auto first = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
  if (first == s.end()) {
    std::fprintf(stderr, "%s holds no sound\n", path);
    return 1;
  }
  const auto onset = static_cast<size_t>(first - s.begin());
  const size_t margin = static_cast<size_t>(rate) * 3 / 2000;  // 1.5 ms
  double worst = -400;
  for (const PlannedTone& tone : PlannedTones(kind)) {
    const size_t from = onset + static_cast<size_t>(tone.start * rate / 1000) + margin;
    const size_t to = onset + static_cast<size_t>(tone.end * rate / 1000) - margin;
    if (to > s.size() || to < from + static_cast<size_t>(rate / 200)) continue;  // under 5 ms
    const zq::testing::Purity purity = zq::testing::WindowedPurity(
        std::span<const int16_t>(s.data() + from, to - from), rate, tone.frequency);
    const double db = purity.Decibels();
    std::printf("tone %d Hz %lld ms: fundamental %.0f, strongest other %.1f dB at %.0f Hz\n",
                tone.frequency, static_cast<long long>(tone.end - tone.start), purity.fundamental,
                db, purity.other_hz);
    worst = std::max(worst, db);
  }
  std::printf("worst %.1f dB\n", worst);
  return 0;
}

// Nanoseconds on a CPU of every thread but the main one: the speaker's own
// and the audio library's.
int64_t SpeakerThreadsCpu() {
  int64_t sum = 0;
  const std::string main_thread = std::to_string(getpid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == main_thread) continue;
    std::ifstream in(task.path() / "schedstat");
    int64_t ns = 0;
    if (in >> ns) sum += ns;
  }
  return sum;
}

int WipeCpu(int kind, int runs) {
  auto owned = zq::OpenSpeaker();
  zq::Speaker& speaker = *owned;
  std::printf("%s\n", speaker.Description().c_str());
  SpeakerOnlyBackend backend(std::move(owned));
  for (int run = 0; run < runs; ++run) {
    const int64_t cpu0 = SpeakerThreadsCpu();
    const auto t0 = std::chrono::steady_clock::now();
    RunWipe(backend, kind);
    speaker.Drain();  // until its last tone is heard
    const auto t1 = std::chrono::steady_clock::now();
    const int64_t cpu1 = SpeakerThreadsCpu();
    const double wall = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double cpu = static_cast<double>(cpu1 - cpu0) / 1e6;
    std::printf("wipe %d: %.0f ms, speaker threads %.2f ms of CPU, %.2f %% of one core\n", kind,
                wall, cpu, 100 * cpu / wall);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the device stays open
  }
  return 0;
}

int AfterSilence() {
  auto speaker = zq::MakeSpeaker();
  zq::Millis t = NowMillis();
  speaker->Event(0, t);
  speaker->Event(700, t);
  speaker->Event(0, t + 20);
  t += 1500;
  SleepUntil(t);
  std::printf("%s\n", speaker->Description().c_str());
  speaker->Event(0, t);
  speaker->Event(3000, t);
  speaker->Event(0, t + 5);
  return 0;  // the end plays it out
}

// Milliseconds from the stamp of a tone, asked for now, to the buffer that
// hands its first frame to the device (the speaker's own account).
double UntilHeard(zq::Speaker& speaker) {
  const zq::Millis at = zq::SteadyMillis();
  speaker.Event(0, at);
  speaker.Event(1000, at);
  speaker.Event(0, at + 50);
  std::this_thread::sleep_until(zq::SteadyTimePoint(at + 60));
  for (int i = 0; i < 2000; ++i) {
    if (auto delay = speaker.LastOnsetDelay()) return *delay;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// The first tone (the libraries loaded, the device opened), tones while the
// device is open, and tones after 1.5 s of silence (the device closed and
// opened again).
int Latency(int runs) {
  auto speaker = zq::MakeSpeaker();
  std::printf("first %.1f ms\n", UntilHeard(*speaker));
  for (int run = 0; run < runs; ++run) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * run % 50));
    const double open = UntilHeard(*speaker);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string state = speaker->Description();
    const double after_silence = UntilHeard(*speaker);
    std::printf("while open %.1f ms, after 1.5 s of silence (%s) %.1f ms\n", open, state.c_str(),
                after_silence);
  }
  return 0;
}

int Open() {
  const auto start = std::chrono::steady_clock::now();
  auto speaker = zq::OpenSpeaker();
  const auto opened = std::chrono::steady_clock::now();
  const std::string what = speaker->Description();
  speaker.reset();
  const auto closed = std::chrono::steady_clock::now();
  std::printf("%s: open %.1f ms, close %.1f ms\n", what.c_str(),
              std::chrono::duration<double, std::milli>(opened - start).count(),
              std::chrono::duration<double, std::milli>(closed - opened).count());
  return 0;
}

int Analyze(const char* path, int rate) {
  if (!std::ifstream(path)) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  const std::vector<int16_t> s = ReadRaw(path);
  // A tone is a run of non-zero samples; the band-limited wave passes
  // through zero, and resampling may smear it, so a few zeros inside are
  // allowed.
  const size_t max_hole = static_cast<size_t>(rate / 2000);
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    size_t end = i;
    size_t j = i;
    while (j < s.size()) {
      if (s[j] != 0) {
        end = j + 1;
      } else if (j - end >= max_hole) {
        break;
      }
      ++j;
    }
    int changes = 0;
    for (size_t k = i + 1; k < end; ++k) {
      if ((s[k] > 0) != (s[k - 1] > 0) && s[k] != 0) ++changes;
    }
    const double length = static_cast<double>(end - i) * 1000.0 / rate;
    std::printf("tone %.2f %.2f %.0f\n", static_cast<double>(i) * 1000.0 / rate, length,
                changes / 2.0 / (length / 1000.0));
    i = end;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "play") return Play();
  if (mode == "open") return Open();
  if (mode == "silence") return AfterSilence();
  if (mode == "latency" && argc == 3) return Latency(std::atoi(argv[2]));
  if (mode == "wipe" && argc == 3) return Wipe(std::atoi(argv[2]));
  if (mode == "purity" && argc == 5) return Purity(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "wipe-cpu" && argc == 4) return WipeCpu(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode == "analyze" && argc == 4) return Analyze(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: speaker_probe play | open | silence | latency RUNS | wipe KIND | analyze "
               "FILE RATE | purity FILE RATE KIND | wipe-cpu KIND RUNS\n");
  return 2;
}
