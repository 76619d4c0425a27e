// MessageBoxWnd: the installer's skinned modal message box. The kind selects the
// icon, the texts (from the "message_page" of the language file) and what the two
// buttons do: end the process, ask the owner to quit (WM_USER+3) or to delete the
// downloaded installer (WM_USER+4), or only close.
//
// Made with new and shown with Open(); it deletes itself after its final message.
// Main thread only: InstallUIMainWnd::ShowMessageBox brings a request from another
// thread to the main thread and waits there.
#pragma once

#include <functional>

#include "Common/msg_type.h"
#include "telemetry/event_tracker.h"
#include "ui/window_impl_base.h"

// What a message box needs from the program.
struct MessageBoxServices {
  EventTracker* events = nullptr;
  // Ends the process at once with exit code 0.
  std::function<void()> endProcess;
};

class MessageBoxWnd : public ui::WindowImplBase {
 public:
  MessageBoxWnd(ui::Toolkit& toolkit, EnumMsgType kind, int languageIndex,
                MessageBoxServices services);

  // Opens the box modally over `owner` (restored first when minimised) and returns
  // the value it closed with; `opened` hears the box's window id once it exists.
  int Open(ui::WindowImplBase& owner, const std::function<void(int id)>& opened = {});
  // What the box's close button does (main thread).
  void PressCloseButton();
  // Sent as wParam with the requests to the owner, so it can tell whose they are.
  void SetOwnerTag(int64_t tag) { ownerTag_ = tag; }

  EnumMsgType kind() const { return kind_; }

  std::wstring GetSkinFolder() override { return L"skin\\"; }
  std::wstring GetSkinFile() override;
  void InitWindow() override;
  void OnClick(ui::Notification& msg) override;
  bool ResponseDefaultKeyEvent(int key) override;
  void OnFinalMessage() override;

 private:
  void ApplyTexts();
  void FocusSafeAnswer();
  void PostToOwner(uint32_t message);

  EnumMsgType kind_;
  int languageIndex_;
  MessageBoxServices services_;
  ui::WindowImplBase* owner_ = nullptr;
  int64_t ownerTag_ = 0;
  ui::Control* yes_ = nullptr;
  ui::Control* no_ = nullptr;
  ui::Control* describe_ = nullptr;
  ui::Control* question_ = nullptr;
  ui::Control* icon_ = nullptr;
};
