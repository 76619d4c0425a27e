// Programs the real-window tests start: an Xvfb of their own (it tells its display
// number through a pipe, is used once a client can connect, and is ended with the
// object), and small helpers to find and run programs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// Whether `program` is an executable file in one of the PATH folders.
bool OnPath(const std::string& program);

// Runs a program (looked up in PATH) to its end; its exit status, -1 when it could
// not be started or did not exit normally.
int RunProgram(std::vector<std::string> args);

// Sends the window (an X window id in decimal) what a window manager sends it for
// Alt+F4 or its close button; false when no display could be opened.
bool AskToClose(const std::string& windowId);

class XvfbServer {
 public:
  // Starts the server and points DISPLAY at it once a client can connect; false
  // when no server did.
  bool Start();
  ~XvfbServer();
  const std::string& display() const { return display_; }

 private:
  bool Spawn();
  bool AcceptsClients() const;
  void Stop();

  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace testing_support
