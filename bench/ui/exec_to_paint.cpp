// exec-to-paint: starts a program on the X display ($DISPLAY, a private Xvfb: the first window
// mapped there is taken as the program's) and measures the time from exec to the first frame it
// paints into its window, then ends it (SIGTERM) and reports its peak resident set.
//
//   exec-to-paint PROGRAM [ARGUMENT...]
//
// Prints one line: "<milliseconds> <peak RSS in KiB>". A frame counts as painted once the
// window holds more than one colour (the server's clearing of a new window does not count);
// the Damage extension tells when the window's pixels change. Exit status 0, or 1 when the
// program ended or showed no painted window within 20 s, 2 on a usage error or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "cli/usage.h"

namespace {

constexpr int kTimeoutMs = 20000;

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool HasManyColours(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0) return false;
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool many = false;
  for (int y = 0; y < attributes.height && !many; y += 2) {
    for (int x = 0; x < attributes.width && !many; x += 2) many = XGetPixel(image, x, y) != first;
  }
  XDestroyImage(image);
  return many;
}

// Swallows the errors of a window that went away while we looked at it.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Waits for the first painted frame of the first window mapped; false on time-out or exit.
bool WaitForPaint(Display* display, pid_t child, int damageEvent) {
  const double deadline = NowMs() + kTimeoutMs;
  Window window = 0;
  while (NowMs() < deadline) {
    if (waitpid(child, nullptr, WNOHANG) == child) return false;
    if (!XPending(display)) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 5);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !window) {
      window = event.xmap.window;
      XDamageCreate(display, window, XDamageReportNonEmpty);
      if (HasManyColours(display, window)) return true;
    } else if (event.type == damageEvent + XDamageNotify && window) {
      XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
      if (HasManyColours(display, window)) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {}};
  const char* kUsage = "usage: exec-to-paint PROGRAM [ARGUMENT...]\n";
  // "+": the program's own arguments are not ours to parse.
  for (int opt; (opt = getopt_long(argc, argv, "+", kOptions, nullptr)) != -1;) {
    return AnswerUsage(kUsage, opt == 'h');
  }
  if (optind >= argc) return AnswerUsage(kUsage, false);
  argv += optind - 1;  // argv[1] is the program from here on
  Display* display = XOpenDisplay(nullptr);
  int damageEvent = 0, damageError = 0;
  if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fputs("exec-to-paint: no display with the Damage extension\n", stderr);
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    // The program's own output (its log in debug mode, toolkit warnings) would mix with ours.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  const bool painted = child > 0 && WaitForPaint(display, child, damageEvent);
  const double elapsed = NowMs() - start;
  if (child > 0) kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  if (child > 0) wait4(child, &status, 0, &usage);
  XCloseDisplay(display);
  if (!painted) {
    std::fprintf(stderr, "exec-to-paint: %s painted no window\n", argv[1]);
    return 1;
  }
  std::printf("%.1f %ld\n", elapsed, usage.ru_maxrss);
  return 0;
}
