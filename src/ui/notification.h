// Notifications and input events of the toolkit.
//
// A Notification is what a control tells its window: its type ("click", "link",
// "selectchanged", "itemselect", ...), the sender and two integer arguments. A
// UiEvent is what the window's paint manager hands a control (mouse, keys, focus,
// timers). Plain values; they live on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "ui/geometry.h"

namespace ui {

class Control;

inline constexpr const wchar_t* kNotifyClick = L"click";
inline constexpr const wchar_t* kNotifyLink = L"link";
inline constexpr const wchar_t* kNotifyItemSelect = L"itemselect";
inline constexpr const wchar_t* kNotifySelectChanged = L"selectchanged";
inline constexpr const wchar_t* kNotifyHeaderClick = L"headerclick";
inline constexpr const wchar_t* kNotifyItemActivate = L"itemactivate";
inline constexpr const wchar_t* kNotifyWindowInit = L"windowinit";
inline constexpr const wchar_t* kNotifySetFocus = L"setfocus";
inline constexpr const wchar_t* kNotifyKillFocus = L"killfocus";
inline constexpr const wchar_t* kNotifyTextChanged = L"textchanged";
inline constexpr const wchar_t* kNotifyReturn = L"return";
inline constexpr const wchar_t* kNotifyTimer = L"timer";

struct Notification {
  std::wstring type;
  Control* sender = nullptr;
  int64_t wParam = 0;
  int64_t lParam = 0;
};

// Receives a window's notifications (the window implementation is one).
class NotifySink {
 public:
  virtual ~NotifySink() = default;
  virtual void Notify(Notification& msg) = 0;
};

// Virtual key codes the toolkit understands (the Windows values).
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkDelete = 0x2E;

// Modifier bits of key and mouse events.
inline constexpr int kModShift = 1;
inline constexpr int kModControl = 2;

enum class EventType {
  kMouseEnter,
  kMouseLeave,
  kMouseMove,
  kButtonDown,
  kButtonUp,
  kScrollWheel,
  kKeyDown,
  kChar,
  kSetFocus,
  kKillFocus,
  kTimer,
};

struct UiEvent {
  EventType type = EventType::kMouseMove;
  Point point;        // window coordinates for mouse events
  int key = 0;        // virtual key (kKeyDown), character (kChar), timer id, wheel delta
  int modifiers = 0;  // kModShift | kModControl
};

}  // namespace ui
