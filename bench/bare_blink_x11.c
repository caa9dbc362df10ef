/* The floor of the window program's hint blink: a bare Xlib program that
 * blinks one number's cells every 20 ms and would answer a key or a signal at
 * once. A 1280 x 800 window (the game's 640 x 400 screen at scale 2); per step
 * one poll with a 20 ms time out on the X connection and on a signal pipe,
 * the events read, and one XPutImage of a number's 64 x 32 pixels in its
 * next colour, flushed. Ends after `seconds` (default 3600) or when its
 * window is closed. Used by bench/blink_floor.sh.
 * Build: cc -O2 bare_blink_x11.c -lX11 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 3600.0;
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1280, 800,
                                            0, 0, BlackPixel(display, screen));
  XStoreName(display, window, "bare blink");
  XSelectInput(display, window, ExposureMask | KeyPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, NULL);
  enum { kWidth = 64, kHeight = 32 };
  uint32_t *pixels = malloc(kWidth * kHeight * sizeof *pixels);
  XImage *image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                               (char *)pixels, kWidth, kHeight, 32, 0);
  static const uint32_t colours[] = {0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500,
                                     0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555,
                                     0xFF55FF, 0xFFFF55, 0xFFFFFF};
  int wake[2];
  if (pipe(wake) != 0) return 1;
  struct timespec begin, now;
  clock_gettime(CLOCK_MONOTONIC, &begin);
  for (size_t step = 0;; ++step) {
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
    poll(fds, 2, 20);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == DestroyNotify) return 0;
    }
    /* The number's pixels: its colour on blue, the shape of no matter. */
    const uint32_t colour = colours[step % (sizeof colours / sizeof colours[0])];
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        pixels[y * kWidth + x] = ((x / 4 + y / 4) % 2) ? colour : 0x0000AA;
    XPutImage(display, window, gc, image, 0, 0, 600, 380, kWidth, kHeight);
    XFlush(display);
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((double)(now.tv_sec - begin.tv_sec) + (now.tv_nsec - begin.tv_nsec) / 1e9 > seconds) break;
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
