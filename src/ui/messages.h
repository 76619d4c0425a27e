// Window messages, system commands and window styles of the toolkit, with the
// numbers Windows gives them, so that code written against those numbers
// (WM_USER + 1 is 1025) reads the same here.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmSysCommand = 0x0112;
inline constexpr uint32_t kWmUser = 0x0400;

inline constexpr int64_t kScMinimize = 0xF020;
inline constexpr int64_t kScClose = 0xF060;
inline constexpr int64_t kScRestore = 0xF120;

// Results a modal window commonly closes with.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

inline constexpr uint32_t kWsPopup = 0x80000000u;
inline constexpr uint32_t kWsVisible = 0x10000000u;
inline constexpr uint32_t kWsClipSiblings = 0x04000000u;
inline constexpr uint32_t kWsClipChildren = 0x02000000u;
inline constexpr uint32_t kWsBorder = 0x00800000u;
inline constexpr uint32_t kWsDlgFrame = 0x00400000u;
inline constexpr uint32_t kWsSysMenu = 0x00080000u;
inline constexpr uint32_t kWsMinimizeBox = 0x00020000u;

}  // namespace ui
