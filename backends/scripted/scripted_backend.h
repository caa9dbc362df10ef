// A back end for tests: a virtual clock, a script of timed keys and clicks,
// and a record of every presented frame and speaker event.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "console/backend.h"
#include "console/text_screen.h"

namespace zq {

// Thrown when the script is used up and the game has waited `linger` ms
// beyond its last key: the clean way to end a scripted run.
struct ScriptEnded {};

struct ScriptedKey {
  Millis at;  // virtual time at which the key is pressed
  KeyEvent key;
};

struct ScriptedClick {
  Millis at;  // virtual time at which the left button is pressed
  Click click;
};

struct Frame {
  Millis at;
  TextScreen screen;
};

struct SpeakerEvent {
  Millis at;
  int frequency;  // 0 = off
  bool operator==(const SpeakerEvent&) const = default;
};

class ScriptedBackend : public Backend {
 public:
  ScriptedBackend() = default;

  // --- building the script ---
  // A key pressed `after` ms after the previous scripted key, or after the
  // current virtual time when that is later (a script extended mid-run).
  ScriptedBackend& Key(uint8_t code, Millis after = 0);
  ScriptedBackend& Extended(uint8_t scan, Millis after = 0);
  ScriptedBackend& Text(std::string_view text, Millis after = 0);
  ScriptedBackend& KeyAt(Millis at, KeyEvent key);
  // A left-button press on a text cell, timed on the keys' time line: keys
  // and clicks come in the order the script gives them.
  ScriptedBackend& Click(int column, int row, Millis after = 0);
  ScriptedBackend& ClickAt(Millis at, zq::Click click);
  void SetLinger(Millis linger) { linger_ = linger; }
  void SetColour(bool colour) { colour_ = colour; }
  // Frames are kept only when asked for: long runs would hold too many.
  void RecordFrames(bool on) { record_frames_ = on; }
  // Ctrl-C arrives at this virtual time.
  void BreakAt(Millis at) { break_at_ = at; }
  // Watches the console's screen: every wait a player would see (a sleep
  // of Console::kLongPause or more, a wait for a key) with a screen newer
  // than the last presented one is noted in StaleWaits.
  void WatchScreen(const TextScreen* screen) { watched_ = screen; }

  // --- what happened ---
  const std::vector<Frame>& Frames() const { return frames_; }
  const std::vector<SpeakerEvent>& SpeakerEvents() const { return speaker_; }
  // The last frame presented at or before t (nullptr if none).
  const TextScreen* ScreenAt(Millis t) const;
  size_t KeysLeft() const { return script_.size() - next_; }
  // Clicks not yet taken (or thrown away) by the console.
  size_t ClicksLeft() const { return clicks_.size() - next_click_; }
  int PollCount() const { return poll_count_; }
  // The virtual times of waits that showed a stale screen (WatchScreen).
  const std::vector<Millis>& StaleWaits() const { return stale_waits_; }

  // --- Backend ---
  void Present(const TextScreen& screen) override;
  std::optional<KeyEvent> PollKey() override;
  std::optional<KeyEvent> WaitKey() override;
  Millis Now() override { return now_; }
  void SleepUntil(Millis t) override;
  void Speaker(int frequency, Millis at) override;
  bool IsColourDisplay() override { return colour_; }
  bool TakeBreak() override;
  // The next click once its time has come.
  std::optional<zq::Click> TakeClick() override;

 private:
  void CheckEnd();
  void CheckShown(Millis wait);
  Millis LastScriptTime() const {
    return std::max(script_.empty() ? 0 : script_.back().at,
                    clicks_.empty() ? 0 : clicks_.back().at);
  }
  Millis ScriptBase() const { return std::max(LastScriptTime(), now_); }

  std::vector<ScriptedKey> script_;
  size_t next_ = 0;
  std::vector<ScriptedClick> clicks_;
  size_t next_click_ = 0;
  Millis now_ = 0;
  Millis linger_ = 5000;
  bool colour_ = true;
  bool record_frames_ = false;
  std::optional<Millis> break_at_;
  uint64_t last_version_ = ~uint64_t{0};
  std::vector<Frame> frames_;
  std::vector<SpeakerEvent> speaker_;
  int poll_count_ = 0;
  static constexpr int kPollsPerMillisecond = 16;
  int polls_since_sleep_ = 0;
  const TextScreen* watched_ = nullptr;
  std::vector<Millis> stale_waits_;
};

}  // namespace zq
