// screen-probe: reads what an X display ($DISPLAY) shows, for scripts that drive real windows.
//
//   screen-probe shot OUT.png             the whole screen as a PNG
//   screen-probe --help                   the usage
//   screen-probe find RRGGBB X Y W H [T]  prints "x y", the centre of the pixels of that colour
//                                         (each channel within T, default 0) inside the
//                                         rectangle (screen coordinates)
//
// Exit status: 0 done (found), 1 nothing of that colour or the PNG cannot be written,
// 2 usage error or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/usage.h"

namespace {

constexpr const char* kUsage =
    "usage: screen-probe shot OUT.png | screen-probe find RRGGBB X Y W H [TOLERANCE]\n";

int Shot(Display* display, const char* png) {
  const int screen = DefaultScreen(display);
  cairo_surface_t* surface = cairo_xlib_surface_create(
      display, RootWindow(display, screen), DefaultVisual(display, screen),
      DisplayWidth(display, screen), DisplayHeight(display, screen));
  const cairo_status_t status = cairo_surface_write_to_png(surface, png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "screen-probe: cannot write %s: %s\n", png,
                 cairo_status_to_string(status));
    return 1;
  }
  return 0;
}

bool ParseNumber(const char* text, int base, long* out) {
  char* end = nullptr;
  *out = std::strtol(text, &end, base);
  return end && end != text && *end == '\0';
}

bool Near(unsigned long pixel, long rgb, long tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const long a = static_cast<long>((pixel >> shift) & 0xFF), b = (rgb >> shift) & 0xFF;
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

int Find(Display* display, char** args, int count) {
  long rgb = 0, x = 0, y = 0, w = 0, h = 0, tolerance = 0;
  if (!ParseNumber(args[0], 16, &rgb) || !ParseNumber(args[1], 10, &x) ||
      !ParseNumber(args[2], 10, &y) || !ParseNumber(args[3], 10, &w) ||
      !ParseNumber(args[4], 10, &h) || w <= 0 || h <= 0 ||
      (count == 6 && !ParseNumber(args[5], 10, &tolerance))) {
    return AnswerUsage(kUsage, false);
  }
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), static_cast<int>(x), static_cast<int>(y),
                static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) {
    std::fputs("screen-probe: the rectangle is not on the screen\n", stderr);
    return 2;
  }
  long left = w, top = h, right = -1, bottom = -1;
  for (long row = 0; row < h; ++row) {
    for (long col = 0; col < w; ++col) {
      if (!Near(XGetPixel(image, col, row), rgb, tolerance)) continue;
      if (col < left) left = col;
      if (col > right) right = col;
      if (row < top) top = row;
      if (row > bottom) bottom = row;
    }
  }
  XDestroyImage(image);
  if (right < 0) return 1;
  std::printf("%ld %ld\n", x + (left + right) / 2, y + (top + bottom) / 2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {}};
  // "+": options end at the command, so a negative coordinate stays an argument.
  for (int opt; (opt = getopt_long(argc, argv, "+", kOptions, nullptr)) != -1;) {
    return AnswerUsage(kUsage, opt == 'h');
  }
  argc -= optind - 1;
  argv += optind - 1;  // argv[1] is the command from here on
  const bool shot = argc == 3 && std::strcmp(argv[1], "shot") == 0;
  const bool find = (argc == 7 || argc == 8) && std::strcmp(argv[1], "find") == 0;
  if (!shot && !find) return AnswerUsage(kUsage, false);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("screen-probe: no display\n", stderr);
    return 2;
  }
  const int result = shot ? Shot(display, argv[2]) : Find(display, argv + 2, argc - 2);
  XCloseDisplay(display);
  return result;
}
