#include "backends/sdl/x11_display.h"

// Kept apart: SDL_syswm.h brings in Xlib's headers and their macros.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#endif
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <type_traits>

namespace zq::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// What Xlib's error handlers reach: they are the process's, so this is
// too; one window at a time draws through X11Display.
struct ErrorState {
  std::atomic<unsigned long> window{0};
  std::atomic<bool> lost{false};
  XErrorHandler previous = nullptr;
  bool installed = false;
};
ErrorState g_errors;

// Errors about the window once another program has destroyed it (or
// killed it with its connection left) end the game with one line
// (WindowLost), not Xlib's dump and exit. A wake-up that SDL's wait sends
// from another thread to a window destroyed meanwhile is harmless.
int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  const bool ours = error->resourceid == g_errors.window.load();
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      (ours || g_errors.lost.load())) {
    g_errors.lost = true;
    return 0;
  }
  if (g_errors.lost.load()) return 0;  // whatever else fails on the way out
  return g_errors.previous != nullptr ? g_errors.previous(display, error) : 0;
}

// The connection gone (the X server ended, or xkill): Xlib ends the
// process when this returns, so it ends it here, with one line.
int OnXIoError(Display*) {
  static constexpr char kLine[] =
      "zanquilo-window: the connection to the display was lost (the X server ended, or the "
      "window was killed)\n";
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

}  // namespace

// libX11 is SDL's own (already loaded with it): its functions are looked up
// at run time, so the program links nothing more, and a build without X11
// headers or an SDL without X11 simply goes without.
struct X11Display::Xlib {
  void* library = nullptr;
  decltype(&XGetWindowAttributes) get_window_attributes = nullptr;
  decltype(&XCreateGC) create_gc = nullptr;
  decltype(&XFreeGC) free_gc = nullptr;
  decltype(&XCreateImage) create_image = nullptr;
  decltype(&XPutImage) put_image = nullptr;
  decltype(&XFillRectangle) fill_rectangle = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XMapRaised) map_raised = nullptr;
  decltype(&XSetErrorHandler) set_error_handler = nullptr;
  decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;

  ~Xlib() {
    if (library != nullptr) dlclose(library);
  }
  bool Load() {
    library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return false;
    auto find = [this](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      return function != nullptr;
    };
    return find(get_window_attributes, "XGetWindowAttributes") && find(create_gc, "XCreateGC") &&
           find(free_gc, "XFreeGC") && find(create_image, "XCreateImage") &&
           find(put_image, "XPutImage") && find(fill_rectangle, "XFillRectangle") &&
           find(flush, "XFlush") && find(map_raised, "XMapRaised") &&
           find(set_error_handler, "XSetErrorHandler") &&
           find(set_io_error_handler, "XSetIOErrorHandler");
  }
};

std::unique_ptr<X11Display> X11Display::Open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
    return nullptr;
  }
  std::unique_ptr<X11Display> x11(new X11Display);
  x11->xlib_ = std::make_unique<Xlib>();
  if (!x11->xlib_->Load()) return nullptr;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (x11->xlib_->get_window_attributes(display, info.info.x11.window, &attributes) == 0 ||
      attributes.visual == nullptr || attributes.depth < 24 ||
      attributes.visual->red_mask != 0xFF0000 || attributes.visual->green_mask != 0x00FF00 ||
      attributes.visual->blue_mask != 0x0000FF) {
    return nullptr;
  }
  x11->display_ = display;
  x11->window_ = info.info.x11.window;
  x11->visual_ = attributes.visual;
  x11->depth_ = attributes.depth;
  // Our frames hold 32 bits a pixel; the server must take them so.
  uint32_t probe = 0;
  XImage* image =
      x11->xlib_->create_image(display, attributes.visual, static_cast<unsigned>(attributes.depth),
                               ZPixmap, 0, reinterpret_cast<char*>(&probe), 1, 1, 32, 4);
  if (image == nullptr) return nullptr;
  const bool four_bytes = image->bits_per_pixel == 32;
  image->data = nullptr;
  XDestroyImage(image);
  if (!four_bytes) return nullptr;
  XGCValues values{};
  values.foreground = 0;  // black, for Clear
  x11->gc_ = x11->xlib_->create_gc(display, info.info.x11.window, GCForeground, &values);
  if (x11->gc_ == nullptr) return nullptr;
  x11->fd_ = ConnectionNumber(display);
  // Ours before SDL's (which dumps and exits), for as long as the process
  // lives: errors come late, up to the display's closing.
  g_errors.window = x11->window_;
  g_errors.lost = false;
  if (!g_errors.installed) {
    g_errors.previous = x11->xlib_->set_error_handler(OnXError);
    x11->xlib_->set_io_error_handler(OnXIoError);
    g_errors.installed = true;
  }
  return x11;
}

X11Display::~X11Display() {
  DropImage();
  if (gc_ != nullptr) xlib_->free_gc(static_cast<Display*>(display_), static_cast<GC>(gc_));
}

bool X11Display::WindowLost() { return g_errors.lost.load(); }

void X11Display::CheckWindow() {
  XWindowAttributes attributes;
  xlib_->get_window_attributes(static_cast<Display*>(display_), window_, &attributes);
}

void X11Display::Map() {
  xlib_->map_raised(static_cast<Display*>(display_), window_);
  xlib_->flush(static_cast<Display*>(display_));
}

bool X11Display::IsMapped() {
  XWindowAttributes attributes;
  if (xlib_->get_window_attributes(static_cast<Display*>(display_), window_, &attributes) == 0)
    return false;
  return attributes.map_state != IsUnmapped;
}

void X11Display::Settle(void* connection) {
  if (connection == nullptr) return;
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return;
  auto sync = reinterpret_cast<decltype(&XSync)>(dlsym(library, "XSync"));
  if (sync != nullptr) sync(static_cast<Display*>(connection), False);
  dlclose(library);
}

bool X11Display::HasQueued() const { return QLength(static_cast<Display*>(display_)) > 0; }

void X11Display::Put(const uint32_t* pixels, int w, int h, int x, int y) {
  if (w <= 0 || h <= 0) return;
  Display* display = static_cast<Display*>(display_);
  auto* image = static_cast<XImage*>(image_);
  if (image == nullptr || image->data != reinterpret_cast<const char*>(pixels) ||
      image->width != w || image->height != h) {
    DropImage();
    // Only a description of our pixels: XCreateImage copies nothing.
    image =
        xlib_->create_image(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_),
                            ZPixmap, 0, reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                            static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
    if (image == nullptr) return;
    // Our pixels are in this machine's order; Xlib converts if the
    // server's differs.
    image->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    image->bitmap_bit_order = image->byte_order;
    image_ = image;
  }
  xlib_->put_image(display, window_, static_cast<GC>(gc_), image, 0, 0, x, y,
                   static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void X11Display::Clear(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  xlib_->fill_rectangle(static_cast<Display*>(display_), window_, static_cast<GC>(gc_), x, y,
                        static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void X11Display::Flush() { xlib_->flush(static_cast<Display*>(display_)); }

void X11Display::DropImage() {
  auto* image = static_cast<XImage*>(image_);
  image_ = nullptr;
  if (image == nullptr) return;
  image->data = nullptr;  // ours, not Xlib's to free
  XDestroyImage(image);
}

#else

struct X11Display::Xlib {};
std::unique_ptr<X11Display> X11Display::Open(SDL_Window*) { return nullptr; }
bool X11Display::WindowLost() { return false; }
void X11Display::Settle(void*) {}
void X11Display::CheckWindow() {}
void X11Display::Map() {}
bool X11Display::IsMapped() { return true; }
X11Display::~X11Display() = default;
void X11Display::DropImage() {}
bool X11Display::HasQueued() const { return false; }
void X11Display::Put(const uint32_t*, int, int, int, int) {}
void X11Display::Clear(int, int, int, int) {}
void X11Display::Flush() {}

#endif

}  // namespace zq::sdl
