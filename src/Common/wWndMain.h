// The program's start and end: the debug console, the second-instance tests by
// window class and by mutex (abstract socket names, see platform/instance_name.h),
// the firewall entry, the main window and the message loop.
//
// Main thread only. Every path returns 0.
#pragma once

#include <string>

// `commandLine` is the whole text after the program name.
int wWinMain(const std::string& commandLine);
