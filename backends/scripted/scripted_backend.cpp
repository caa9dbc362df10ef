/*
 * Plays a script of keys and clicks to the game on a virtual clock that moves only as the game
 * polls, sleeps or waits. Keys and clicks sit in two lists in time order, each read from its front
 * once the clock reaches the entry's time. Present notes the version of the last screen shown,
 * which CheckShown compares with the watched screen when a long wait begins. A run ends with
 * ScriptEnded, thrown from a poll, wait or sleep once the keys are used up and the linger is over.
 */
#include "backends/scripted/scripted_backend.h"

#include <algorithm>
#include <limits>

#include "console/console.h"

namespace zq {

// A time earlier than the last scripted input is moved up to it, so the list stays sorted: a key
// asked for at 100 after one at 250 is stored at 250.
ScriptedBackend& ScriptedBackend::KeyAt(Millis at, KeyEvent key) {
  script_.push_back(ScriptedKey{std::max(at, LastScriptTime()), key});
  return *this;
}

// With the last input at 200, the clock at 350 and `after` 50, the key is due at 400.
ScriptedBackend& ScriptedBackend::Key(uint8_t code, Millis after) {
  return KeyAt(ScriptBase() + after, KeyEvent{false, code});
}

ScriptedBackend& ScriptedBackend::Extended(uint8_t scan, Millis after) {
  return KeyAt(ScriptBase() + after, KeyEvent{true, scan});
}

ScriptedBackend& ScriptedBackend::Text(std::string_view text, Millis after) {
  // The delay adds up from character to character: "abc" with 10 ms on a fresh script comes at 10,
  // 20 and 30.
  for (char c : text) Key(static_cast<uint8_t>(c), after);
  return *this;
}

ScriptedBackend& ScriptedBackend::ClickAt(Millis at, zq::Click click) {
  clicks_.push_back(ScriptedClick{std::max(at, LastScriptTime()), click});
  return *this;
}

ScriptedBackend& ScriptedBackend::Click(int column, int row, Millis after) {
  return ClickAt(ScriptBase() + after, zq::Click{column, row});
}

std::optional<zq::Click> ScriptedBackend::TakeClick() {
  if (next_click_ < clicks_.size() && clicks_[next_click_].at <= now_)
    return clicks_[next_click_++].click;
  return std::nullopt;
}

// The pointer is into the recorded frames, so a later Present may change that screen or leave the
// pointer dangling.
const TextScreen* ScriptedBackend::ScreenAt(Millis t) const {
  const TextScreen* found = nullptr;
  for (const Frame& f : frames_) {
    if (f.at > t) break;
    found = &f.screen;
  }
  return found;
}

void ScriptedBackend::Present(const TextScreen& screen) {
  if (screen.Version() == last_version_) return;
  last_version_ = screen.Version();
  if (record_frames_) {
    // A second screen in the same millisecond replaces the first, so each recorded time has one
    // frame.
    if (!frames_.empty() && frames_.back().at == now_)
      frames_.back().screen = screen;
    else
      frames_.push_back(Frame{now_, screen});
  }
}

void ScriptedBackend::CheckEnd() {
  if (next_ >= script_.size() && now_ >= LastScriptTime() + linger_) throw ScriptEnded{};
}

std::optional<KeyEvent> ScriptedBackend::PollKey() {
  ++poll_count_;
  // Work that polls without ever pausing (a search, a scramble) still takes
  // time: every 16 polls in a row cost a virtual millisecond, so keys timed
  // after it arrive.
  if (++polls_since_sleep_ % kPollsPerMillisecond == 0) ++now_;
  if (next_ < script_.size() && script_[next_].at <= now_) return script_[next_++].key;
  CheckEnd();
  return std::nullopt;
}

void ScriptedBackend::CheckShown(Millis wait) {
  // Present keeps the version even when frames are not recorded, so this check works without
  // RecordFrames.
  if (watched_ != nullptr && wait >= Console::kLongPause && watched_->Version() != last_version_)
    stale_waits_.push_back(now_);
}

std::optional<KeyEvent> ScriptedBackend::WaitKey() {
  // A wait for a key has no set end, so it counts as the longest pause.
  CheckShown(std::numeric_limits<Millis>::max());
  polls_since_sleep_ = 0;
  // Ctrl-C wakes the wait at its own time and leaves the next key unread.
  const Millis wake = next_ < script_.size() ? script_[next_].at : LastScriptTime() + linger_;
  // At equal times the break wins over the key. It stays pending until TakeBreak clears it, so
  // another wait before that returns at once.
  if (break_at_ && *break_at_ <= wake) {
    now_ = std::max(now_, *break_at_);
    return std::nullopt;
  }
  // With no keys left the clock jumps to the end of the linger, where CheckEnd must throw; this
  // keeps the index below within the script.
  if (next_ >= script_.size()) {
    now_ = std::max(now_, LastScriptTime() + linger_);
    CheckEnd();
  }
  now_ = std::max(now_, script_[next_].at);
  return script_[next_++].key;
}

void ScriptedBackend::SleepUntil(Millis t) {
  CheckShown(t - now_);
  polls_since_sleep_ = 0;
  // A time already past leaves the clock alone; it never runs backwards.
  now_ = std::max(now_, t);
  // A game that only ever sleeps (an endless animation) still ends.
  if (next_ >= script_.size() && now_ >= LastScriptTime() + linger_ + 60'000) throw ScriptEnded{};
}

void ScriptedBackend::Speaker(int frequency, Millis at) {
  speaker_.push_back(SpeakerEvent{at, frequency});
}

bool ScriptedBackend::TakeBreak() {
  if (break_at_ && now_ >= *break_at_) {
    break_at_.reset();
    return true;
  }
  return false;
}

}  // namespace zq
