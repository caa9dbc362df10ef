// The X11 connection under an SDL window, used directly where SDL costs the
// most for a game that wakes fifty times a second to change one glyph:
// - waiting: SDL's event wait reads the connection a dozen times or more
//   per wait; poll() on the connection's descriptor reads it not at all;
// - showing: SDL's window surface update waits for the X server to answer
//   after every frame (a second sleep and wake-up per frame); XPutImage
//   copies the changed rectangles into the request and returns.
// Elsewhere (Wayland, SDL's dummy driver in the tests) the back end uses
// SDL's wait and window surface.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace zq::sdl {

class X11Display {
 public:
  // Nothing unless the window is on X11 and shows 0xRRGGBB pixels as they
  // are (a 24-bit true-colour visual, as every X server offers today).
  static std::unique_ptr<X11Display> Open(SDL_Window* window);
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // Readable when the display has sent something SDL has not read.
  // SDL_PumpEvents reads everything; after it, and until the next call that
  // talks to the display, nothing is left unread.
  int Descriptor() const { return fd_; }
  // Events the X library has already read off the connection (a call that
  // waits for an answer reads what comes before it) but SDL has not taken:
  // poll() cannot see those. Costs no system call.
  bool HasQueued() const;

  // Puts w x h pixels of 32-bit 0xRRGGBB (row after row, no gaps) at
  // (x, y) of the window. The pixels are copied into the request: the
  // buffer may be drawn into again at once.
  void Put(const uint32_t* pixels, int w, int h, int x, int y);
  // Paints a rectangle of the window black.
  void Clear(int x, int y, int w, int h);
  // Sends what was put on its way. The flush reads the connection too, and
  // leaves what it read to HasQueued().
  void Flush();
  // Whether another program destroyed the window: the display answered a
  // drawing with an error about it. (A lost connection ends the process
  // with one line on standard error.)
  static bool WindowLost();
  // Asks the display about the window (a round trip): WindowLost says
  // afterwards whether it is still there.
  void CheckWindow();
  // Asks for the window to be mapped (shown), and returns at once. Under a
  // window manager the request goes to it; asking again while the window
  // is unmapped sends it again (one that was lost, say), and does nothing
  // once it is mapped.
  void Map();
  // Whether the window is mapped now (a round trip).
  bool IsMapped();
  // The display the window was on, for Settle once the window is gone.
  void* Connection() const { return display_; }
  // Waits until the display has answered everything asked of it, so that
  // the errors about a window destroyed meanwhile come while our handler
  // takes them (SDL puts Xlib's own back when it closes).
  static void Settle(void* connection);

 private:
  X11Display() = default;
  void DropImage();
  struct Xlib;

  std::unique_ptr<Xlib> xlib_;
  void* image_ = nullptr;    // XImage describing the last frame given to Put
  void* display_ = nullptr;  // Xlib's Display, opaque here
  unsigned long window_ = 0;
  void* visual_ = nullptr;
  int depth_ = 0;
  void* gc_ = nullptr;
  int fd_ = -1;
};

}  // namespace zq::sdl
