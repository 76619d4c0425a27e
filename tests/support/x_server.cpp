/*
 * Gives the window tests a private X display: starts Xvfb, learns the display number it picked,
 * and waits until a client can connect before pointing DISPLAY at it. Start drives Spawn and
 * AcceptsClients and calls Stop after a failed attempt; pid_ and display_ carry the state between
 * them. AskToClose opens whatever DISPLAY names, so it reaches the test server once Start has
 * returned true.
 */
#include "support/x_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

// Last: its macros (Status, None, Bool) must not reach the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace testing_support {

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing colon end in one empty entry, which is skipped. "/usr/bin:/bin" gives
  // "/usr/bin", then start = 9 and "/bin".
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers reach into args, which outlives the call.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool XvfbServer::Spawn() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string fd = std::to_string(fds[1]);
  // No reset when the last client leaves: a reset while the next one connects
  // could refuse it.
  std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                   "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int spawned = posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ);
  // The parent's write end must go before the read below: otherwise a server that dies without
  // writing a number would never bring end of file, and read would block.
  close(fds[1]);
  if (spawned != 0) {
    pid_ = 0;
    close(fds[0]);
    return false;
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  display_ = number.empty() ? "" : ":" + number;
  return !number.empty();
}

bool XvfbServer::AcceptsClients() const {
  // 200 tries with 50 ms pauses: roughly ten seconds for a slow server, while one that has already
  // exited ends the wait at once.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
    if (Display* client = XOpenDisplay(display_.c_str())) {
      XCloseDisplay(client);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

bool XvfbServer::Start() {
  // A server that named its display but refuses clients is replaced, so a test
  // never blames the program for the server's start.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (Spawn() && AcceptsClients()) {
      setenv("DISPLAY", display_.c_str(), 1);
      return true;
    }
    std::cerr << "XvfbServer: attempt " << attempt << " gave no usable display ("
              << (display_.empty() ? "no number" : display_) << ")" << std::endl;
    Stop();
  }
  return false;
}

XvfbServer::~XvfbServer() { Stop(); }

bool AskToClose(const std::string& windowId) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(windowId);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the event to the client that created the window, whatever events
  // it selected.
  bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
  XCloseDisplay(display);  // sends it
  return sent;
}

}  // namespace testing_support
