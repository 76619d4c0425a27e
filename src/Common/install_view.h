// InstallView: what an install attempt may do to the window that shows it:
// progress, pages, message boxes, timers and the advice link. The main window
// implements it; tests hand in their own.
//
// Threads: every operation may be called from the worker's thread (or the
// progress tickers'); the implementation brings the change to the window's thread.
// Only ShowMessageBox waits, and CloseMessageBox ends that wait.
#pragma once

#include <cstdint>
#include <string>

#include "Common/msg_type.h"

class InstallView {
 public:
  virtual ~InstallView() = default;

  // Bytes of the current download; mapped into its share of the bar by the stage.
  virtual void ProgressReport(int64_t downloaded, int64_t total) = 0;
  // 0 for the product, 1.. for the companion programs.
  virtual void SetDownloadStage(int stage) = 0;
  // Opens the box modally and returns the value it closed with; returns at once
  // (with the close button's value) once CloseMessageBox has been called.
  virtual int ShowMessageBox(EnumMsgType kind) = 0;
  // Closes the open box as its close button would, and every later one at once.
  virtual void CloseMessageBox() = 0;
  virtual void ShowFailurePage() = 0;
  virtual void StopSlideTimer() = 0;
  virtual void SwitchAuxTimer(bool on) = 0;
  // The progress text (the language's progress format) and the bar at `percent`.
  virtual void ShowProgressValue(int percent) = 0;
  // "text_startshortcut" = "{f 18}" + the language's "ClickShortcutToLaunchText" + "{/f}".
  virtual void PrepareStartShortcutText() = 0;
  virtual void EnableCloseButton() = 0;
  // Stops the slide timer, selects page 0 of "main_tablayout", sets the close prompt
  // kind to MsgFinish and posts kMsgWorkerDone.
  virtual void EndRunPages() = 0;
  // "closebtn" enabled, EndRunPages, then the finish page: "finish_label" and, by the
  // need-start flag, "start_app" (1) or "text_startshortcut" (0).
  virtual void ShowFinishPage() = 0;
  virtual void SetAdviceLink(std::wstring link) = 0;
};
