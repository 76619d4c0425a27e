// The main window's own messages and timers.
#pragma once

#include <cstdint>

#include "ui/messages.h"

// Shows "install_setting" and "license_link" again after a language change.
inline constexpr uint32_t kMsgRelayout = ui::kWmUser + 1;
// The install worker's end: show, 650x360, centre.
inline constexpr uint32_t kMsgWorkerDone = ui::kWmUser + 2;
// From a message box: report the close at once and quit.
inline constexpr uint32_t kMsgQuit = ui::kWmUser + 3;
// From a message box: delete the downloaded installer and its resume file.
inline constexpr uint32_t kMsgDeleteDownload = ui::kWmUser + 4;

inline constexpr int kSlideTimer = 2000;
inline constexpr int kAuxTimer = 1000;
