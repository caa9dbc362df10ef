#include "backends/sdl/window_backend.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "backends/sdl/sdl_keys.h"
#include "backends/shared/audio/sdl_support.h"
#include "backends/shared/icon/icon.h"
#include "backends/shared/raster/psf_font.h"
#include "console/clock.h"
#include "console/cp437.h"

namespace zq {

namespace {

// console-data's VGA font covers all of code page 437; the others are
// fallbacks that may lack a few glyphs (drawn blank).
constexpr const char* kFontFiles[] = {"default8x16.psf.gz", "default8x16.psfu.gz",
                                      "default8x16.psf", "Uni2-VGA16.psf.gz"};
// The PC's keyboard buffer holds 15 keys; a little more does no harm.

std::unique_ptr<GlyphAtlas> LoadAtlas(std::string& error) {
  std::string first_error;
  for (const char* name : kFontFiles) {
    const std::string path = std::string(ZQ_FONT_DIR) + "/" + name;
    std::string reason;
    auto font = PsfFont::Load(path, reason);
    if (font) return std::make_unique<GlyphAtlas>(*font);
    // A font that is there but damaged is said so, not passed over for
    // another that would hide it.
    if (access(path.c_str(), F_OK) == 0) {
      error = reason;
      return nullptr;
    }
    if (first_error.empty()) first_error = reason;
  }
  error = "no console font (install the console-data package): " + first_error;
  return nullptr;
}

// The icon the installed one is, drawn by the same code with the window's
// font.
void SetIcon(SDL_Window* window, const GlyphAtlas& atlas) {
  constexpr int kSide = 32;
  Image image = PlainIcon(atlas, kSide);
  for (uint32_t& p : image.pixels) p |= 0xFF000000;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), kSide, kSide, 32,
                                                         kSide * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<WindowBackend> WindowBackend::Create(std::string& error) {
  std::unique_ptr<WindowBackend> backend(new WindowBackend);
  if (!backend->Start(error)) return nullptr;
  return backend;
}

bool WindowBackend::Start(std::string& error) {
  atlas_ = LoadAtlas(error);
  if (!atlas_) return false;

  // X11's input method reads the locale's whole Compose table at start (a
  // third of the window's start-up for a UTF-8 locale), though the game
  // takes only single keys; unless the user names a table, it gets none.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetOutputFunction(sdl::DiscardLog, nullptr);
  // Leave the desktop's compositor and screen saver alone: this is a game
  // that mostly waits for keys.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's surface straight on the display (MIT-SHM on X11) rather
  // than through an OpenGL texture: each frame sends only the changed cells,
  // and no software OpenGL wakes a dozen threads for it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  {
    // Wayland's client library complains on stderr when it finds no
    // compositor; the one line below says what matters.
    const sdl::StderrSilenced quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
  }
  video_ = true;
  // Without a display SDL falls back to drawing nowhere; a game nobody sees
  // is no use unless that was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver != nullptr &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
    error = "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
    return false;
  }

  // The largest whole-number scale that fits the desktop comfortably.
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = std::clamp(
        std::min((usable.w * 9 / 10) / kRasterWidth, (usable.h * 9 / 10) / kRasterHeight), 1, 4);
  }
  window_ = SDL_CreateWindow("Zanquilo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kRasterWidth * scale, kRasterHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kRasterWidth, kRasterHeight);
  SetIcon(window_, *atlas_);
  // Drawn in software: a frame of the game changes a few cells, and only
  // their rectangles go to the display, straight through X11 where the
  // window is on it, else through the window's own surface.
  x11_ = sdl::X11Display::Open(window_);
  if (!x11_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      error = std::string("cannot draw in the window: ") + SDL_GetError();
      return false;
    }
    // Black until the game's first screen.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }
  SDL_StartTextInput();
  // Waiting on the display ourselves, we watch the signals' pipe beside it;
  // in SDL's wait a thread must turn a signal into an event.
  signals_ = sdl::WindowSignals::Install(!x11_);

  speaker_ = MakeSpeaker();
  unread_ = Unread::kUnknown;
  return true;
}

WindowBackend::~WindowBackend() {
  speaker_.reset();
  // Its thread pushes SDL events, whose wake-ups go to the window: it ends
  // before the window does.
  signals_.reset();
  CloseWindow();
  // Counted by SDL, so another user of SDL (a second window, a speaker)
  // keeps what it needs; SDL_Quit would pull it away from under it.
  if (video_ && !abandoned_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowBackend::CloseWindow() {
  // A window another program destroyed is left to the process's end: SDL
  // would wait for it to be unmapped, which it never is again.
  if (WindowLost()) abandoned_ = true;
  void* connection = x11_ ? x11_->Connection() : nullptr;
  x11_.reset();  // its drawing context goes with the window
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
  if (window_ != nullptr && !abandoned_) SDL_DestroyWindow(window_);
  sdl::X11Display::Settle(connection);
  shadow_ = nullptr;
  window_ = nullptr;
}

Millis WindowBackend::Now() { return SteadyMillis(); }

void WindowBackend::Present(const TextScreen& screen) {
  if (!have_screen_ || screen.Version() != shown_version_) {
    shown_ = screen;
    shown_version_ = screen.Version();
    have_screen_ = true;
    dirty_ = true;
  }
  MaybeDraw(Now(), false);
}

void WindowBackend::MaybeDraw(Millis now, bool force) {
  if (window_ == nullptr || !have_screen_) return;
  if (drawn_.CursorDiffers(shown_, CursorPhaseOn(now))) dirty_ = true;
  if (resized_) dirty_ = true;
  if (dirty_ && (force || resized_ || now - last_draw_ >= kFrameInterval)) {
    Draw(now);
  } else if (exposed_) {
    if (x11_) {
      Draw(now);  // nothing kept: drawn again
    } else {
      exposed_ = false;
      SDL_UpdateWindowSurface(window_);
      unread_ = Unread::kUnknown;
    }
  }
}

void WindowBackend::Draw(Millis now) {
  const bool cursor_on = shown_.CursorVisible() && CursorPhaseOn(now);
  const bool full = drawn_.NeedsWholeFrame(shown_) || resized_ || exposed_;
  std::vector<CellRun> runs;
  if (!full) runs = drawn_.ChangedRuns(shown_, cursor_on);
  if (x11_) {
    DrawThroughX11(runs, full, cursor_on);
  } else if (!DrawOnSurface(runs, full, cursor_on)) {
    return;
  }

  drawn_.Drawn(shown_, cursor_on);
  resized_ = false;
  exposed_ = false;
  dirty_ = false;
  last_draw_ = now;
  ++frames_drawn_;
  if (!first_frame_at_) first_frame_at_ = now;
}

// The changed cells are drawn into the screen's own 640 x 400 picture
// (`source_`, in the target's pixel format), and only the parts of the
// window that show them are scaled from it: a frame of the game costs a few
// cells, whatever the window's size.
std::vector<CellRect> WindowBackend::UpdatePicture(std::span<const CellRun> runs, bool& full,
                                                   bool cursor_on,
                                                   const std::array<uint32_t, 16>& palette,
                                                   int width, int height) {
  place_ = PlaceScreen(width, height);
  if (!scaler_ || scaler_->Width() != place_.width || scaler_->Height() != place_.height)
    scaler_.emplace(place_.width, place_.height);
  if (palette != source_palette_) full = true;
  source_palette_ = palette;
  source_.resize(static_cast<size_t>(kRasterWidth) * kRasterHeight);
  PixelTarget target{source_.data(), kRasterWidth, kRasterWidth, kRasterHeight, palette};
  std::vector<CellRect> areas;
  if (full) {
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= shown_.Width(); ++column)
        RasterizeCell(shown_, *atlas_, column, row, cursor_on, target, 1, 0, 0);
    // Drawn on black: only what is not black (most of a text screen is).
    for (const CellRect& r :
         DamageRects(PaintedRuns(shown_, *atlas_, cursor_on), shown_.Width(), 1, 0, 0))
      areas.push_back(scaler_->Covering(r));
    return areas;
  }
  for (const CellRun& run : runs) {
    for (int column = run.first; column <= run.last; ++column)
      RasterizeCell(shown_, *atlas_, column, run.row, cursor_on, target, 1, 0, 0);
  }
  // Scaled once all changed cells are in the picture: a blended pixel
  // between two changed runs sees both.
  for (const CellRect& r : DamageRects(runs, shown_.Width(), 1, 0, 0))
    areas.push_back(scaler_->Covering(r));
  return areas;
}

void WindowBackend::DrawThroughX11(std::span<const CellRun> runs, bool full, bool cursor_on) {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  const std::vector<CellRect> areas = UpdatePicture(runs, full, cursor_on, kPcPalette, w, h);
  if (full) x11_->Clear(0, 0, w, h);
  // In bands of rows, so the buffer stays small at any size.
  constexpr int kBandRows = 64;
  for (const CellRect& area : areas) {
    for (int y = area.y; y < area.y + area.h; y += kBandRows) {
      const CellRect band{area.x, y, area.w, std::min(kBandRows, area.y + area.h - y)};
      const size_t size = static_cast<size_t>(band.w) * static_cast<size_t>(band.h);
      if (run_pixels_.size() < size) run_pixels_.resize(size);
      scaler_->Scale(source_.data(), kRasterWidth, band, run_pixels_.data(), band.w);
      x11_->Put(run_pixels_.data(), band.w, band.h, place_.left + band.x, place_.top + band.y);
    }
  }
  x11_->Flush();
  // The flush read the connection: a look at the display, with what it
  // found left in Xlib's queue.
  unread_ = std::max(unread_, Unread::kAfterUpdate);
  last_pump_ = Now();
}

bool WindowBackend::DrawOnSurface(std::span<const CellRun> runs, bool full, bool cursor_on) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  // Software surfaces of other depths get a 32-bit shadow, blitted after.
  SDL_Surface* canvas = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (shadow_ == nullptr || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
      shadow_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (shadow_ == nullptr) return false;
    }
    canvas = shadow_;
  }
  std::array<uint32_t, 16> palette{};
  for (size_t i = 0; i < kPcPalette.size(); ++i) {
    const uint32_t rgb = kPcPalette[i];
    palette[i] = SDL_MapRGB(canvas->format, static_cast<Uint8>(rgb >> 16),
                            static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  const std::vector<CellRect> areas =
      UpdatePicture(runs, full, cursor_on, palette, canvas->w, canvas->h);
  if (full) SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, 0, 0, 0));
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  const int pitch = canvas->pitch / 4;
  std::vector<SDL_Rect> rects;
  for (const CellRect& area : areas) {
    uint32_t* at = static_cast<uint32_t*>(canvas->pixels) +
                   static_cast<ptrdiff_t>(place_.top + area.y) * pitch + place_.left + area.x;
    // The picture may be larger than a very small window: only what is in it.
    const int x0 = std::max(0, place_.left + area.x), y0 = std::max(0, place_.top + area.y);
    const int x1 = std::min(canvas->w, place_.left + area.x + area.w);
    const int y1 = std::min(canvas->h, place_.top + area.y + area.h);
    if (x1 <= x0 || y1 <= y0) continue;
    const CellRect inside{x0 - place_.left, y0 - place_.top, x1 - x0, y1 - y0};
    at += static_cast<ptrdiff_t>(inside.y - area.y) * pitch + (inside.x - area.x);
    scaler_->Scale(source_.data(), kRasterWidth, inside, at, pitch);
    rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
  }
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  if (canvas != surface) {
    if (full) {
      SDL_BlitSurface(canvas, nullptr, surface, nullptr);
    } else {
      for (SDL_Rect r : rects) {
        SDL_Rect to = r;
        SDL_BlitSurface(canvas, &r, surface, &to);
      }
    }
  }
  if (full) {
    SDL_UpdateWindowSurface(window_);
  } else if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }
  unread_ = Unread::kUnknown;
  return true;
}

void WindowBackend::ToggleFullScreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  resized_ = true;
  unread_ = Unread::kUnknown;
}

void WindowBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          resized_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          exposed_ = true;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          // Hidden, nothing is drawn, so no error would say that another
          // program destroyed the window (it is unmapped first): asked.
          if (x11_) x11_->CheckWindow();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      if (IsFullScreenToggle(key)) {
        if (!event.key.repeat) ToggleFullScreen();
      } else if (IsBreakKey(key)) {
        break_ = true;
      } else if (auto pc = KeyForKeyDown(key)) {
        if (keys_.size() < kMaxQueuedInputs) keys_.push_back(*pc);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      // The picture is placed in the window's pixels; the pointer comes in
      // the window's own units, which differ on a high-density display.
      int width = 0, height = 0, pixels_w = 0, pixels_h = 0;
      if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &width, &height);
        SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
      }
      if (event.button.button != SDL_BUTTON_LEFT || !have_screen_ || width <= 0 || height <= 0 ||
          clicks_.size() >= kMaxQueuedInputs)
        break;
      if (auto cell = CellAtPixel(shown_.Width(), event.button.x * pixels_w / width,
                                  event.button.y * pixels_h / height, pixels_w, pixels_h))
        clicks_.push_back(Click{cell->first, cell->second});
      break;
    }
    case SDL_TEXTINPUT: {
      // Left Alt with a letter is a command to the window system, not text;
      // AltGr (right Alt) is how many layouts type characters.
      if (SDL_GetModState() & KMOD_LALT) break;
      std::vector<KeyEvent> typed;
      KeysForText(event.text.text, typed);
      for (const KeyEvent& key : typed) {
        if (keys_.size() < kMaxQueuedInputs) keys_.push_back(key);
      }
      break;
    }
    default:
      break;
  }
}

// Reads everything the display has sent and handles it.
bool WindowBackend::ReadEvents() {
  SDL_PumpEvents();
  last_pump_ = Now();
  unread_ = Unread::kNothing;
  return TakeEvents();
}

// Handles the events SDL holds, without reading the display.
bool WindowBackend::TakeEvents() {
  bool any = false;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    Handle(event);
    any = true;
  }
  if (closed_ && window_ != nullptr) {
    SDL_HideWindow(window_);  // gone at once, as asked
    unread_ = Unread::kUnknown;
  }
  return any;
}

// Each look at the display costs reads of its socket, and the game looks
// for keys and sleeps fifty times a second and more. On X11 a look is one
// poll() on the connection (and on the signals' pipe), with the timeout of
// a wait, or none; SDL reads the display only when poll() finds something,
// or when a window call may have read events on the way into the
// libraries' queues, where poll() cannot see them. Without a wait the
// display is looked at at most once a millisecond.
void WindowBackend::Pump(Millis timeout) {
  const int display_fd = x11_ ? x11_->Descriptor() : -1;
  if (display_fd < 0) {
    if (timeout <= 0) {
      if (Now() != last_pump_) {
        ReadEvents();
      } else {
        TakeEvents();
      }
      return;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<Millis>(timeout, 1000))))
      Handle(event);
    last_pump_ = Now();
    TakeEvents();
    return;
  }
  // After a frame only Xlib's queue can hold what was read, and looking at
  // it costs nothing. SDL's own queue fills only as it reads, or in window
  // calls, which leave the display unread.
  const bool read =
      unread_ == Unread::kUnknown || (unread_ == Unread::kAfterUpdate && x11_->HasQueued());
  if (read && ReadEvents()) return;
  if (timeout <= 0 && Now() == last_pump_) return;
  pollfd fds[2] = {{display_fd, POLLIN, 0},
                   {signals_ ? signals_->WakeDescriptor() : -1, POLLIN, 0}};
  const int ready =
      poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(std::clamp<Millis>(timeout, 0, 1000)));
  if (ready <= 0) {
    last_pump_ = Now();  // quiet until now
    return;
  }
  if (fds[1].revents != 0) signals_->Drain();
  if (fds[0].revents != 0) ReadEvents();
}

// When the next thing is due: the deadline, a held-back frame, or the
// cursor's next blink.
Millis WindowBackend::NextWake(Millis now, Millis until) const {
  Millis wake = until;
  if (dirty_) wake = std::min(wake, last_draw_ + kFrameInterval);
  if (have_screen_ && shown_.CursorVisible()) wake = std::min(wake, NextCursorChange(now));
  return std::max(wake, now);
}

std::optional<KeyEvent> WindowBackend::PollKey() {
  Pump(0);
  MaybeDraw(Now(), false);
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Click> WindowBackend::TakeClick() {
  if (clicks_.empty()) return std::nullopt;
  const Click click = clicks_.front();
  clicks_.pop_front();
  return click;
}

std::optional<KeyEvent> WindowBackend::WaitKey() {
  MaybeDraw(Now(), true);  // the latest screen is on view before we block
  while (keys_.empty()) {
    if (closed_ || break_ || Signalled()) return std::nullopt;
    const Millis now = Now();
    Pump(NextWake(now, now + 1000) - now);
    MaybeDraw(Now(), false);
  }
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowBackend::SleepUntil(Millis t) {
  for (;;) {
    Pump(0);
    const Millis now = Now();
    MaybeDraw(now, false);
    if (closed_ || Terminating() || now >= t) return;
    Pump(NextWake(now, t) - now);
    if (Now() >= t) {
      MaybeDraw(Now(), false);
      return;
    }
  }
}

void WindowBackend::Speaker(int frequency, Millis at) {
  if (speaker_) speaker_->Event(frequency, at);
}

// Events are pumped by polls, sleeps and waits, which the game never goes
// long without; pumping here, on every text write, would cost too much.
bool WindowBackend::TakeBreak() {
  const bool signalled = signals_ && signals_->TakeBreak();
  const bool taken = break_ || signalled;
  break_ = false;
  return taken;
}

std::optional<int> WindowBackend::PendingTermination() {
  if (closed_) return 0;
  if (WindowLost()) return 1;
  if (signals_ && signals_->Termination()) return 128 + *signals_->Termination();
  return std::nullopt;
}

bool WindowBackend::WindowLost() const { return x11_ && sdl::X11Display::WindowLost(); }

bool WindowBackend::Terminating() const {
  return (signals_ && signals_->Termination()) || WindowLost();
}

// A signal noted while waiting: SIGINT waits for the console to take it.
bool WindowBackend::Signalled() {
  if (signals_ && signals_->TakeBreak()) break_ = true;
  return break_ || Terminating();
}

void WindowBackend::Finish(const TextScreen& /*final_screen*/, int /*exit_code*/) {
  if (finished_) return;
  finished_ = true;
  if (WindowLost())
    std::fputs("zanquilo-window: the window was destroyed by another program\n", stderr);
  speaker_.reset();
  CloseWindow();
}

}  // namespace zq
