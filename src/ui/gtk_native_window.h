// GtkNativeWindow: one undecorated GTK window showing a toolkit window. A drawing
// area takes the painting and the mouse and shows the controls to assistive
// technologies (ui/gtk_accessible.h); the window takes the keys; a GtkEntry is
// laid over an Edit while it is edited. Transparent windows get an RGBA visual;
// round corners cut the window's shape. A press in the caption area starts a
// window move; the bounds follow the window where it is moved. An owned window is
// a dialog of its owner (kept over it, not in the task bar). The system's close request goes to the
// client (which decides). Main thread only.
#pragma once

#include <gtk/gtk.h>

#include "ui/host.h"

namespace ui {

class GtkNativeWindow : public NativeWindow {
 public:
  GtkNativeWindow(NativeWindowClient& client, const NativeWindowParams& params, GtkWindow* parent);
  ~GtkNativeWindow() override;

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }

  void Show(bool show, bool focus) override;
  bool IsShown() const override;
  Rect GetBounds() const override;
  int Scale() const override { return gtk_widget_get_scale_factor(window_); }
  void SetBounds(const Rect& bounds) override;
  void Invalidate(const Rect& rect) override;
  void PaintNow(const Rect& rect) override;
  void Minimize() override;
  void Restore() override;
  bool IsMinimized() const override { return minimized_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() const override { return enabled_; }
  void Focus() override;
  void SetTitle(const std::wstring& title) override;
  void SetToolTip(const std::wstring& text) override;
  std::wstring GetToolTip() const override;
  void SetDialogMessage(const std::wstring& message) override;
  std::wstring GetDialogMessage() const override;
  bool SetIcon(std::span<const unsigned char> png) override;
  void SetRoundCorners(Size round) override;
  bool ShowTextField(const TextFieldParams& params) override;
  void HideTextField() override;
  bool SaveAsPng(const std::string& path) override;

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing*, gpointer self);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self);
  static void OnEntryChanged(GtkEditable*, gpointer self);
  static void OnEntryActivate(GtkEntry*, gpointer self);
  static gboolean OnEntryFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
  void ApplyShape();
  void PaintInto(cairo_t* cr, const Rect& dirty);

  NativeWindowClient& client_;
  GtkWidget* window_;
  GtkWidget* fixed_;
  GtkWidget* area_;
  GtkWidget* entry_;
  GtkCssProvider* entryStyle_;
  Rect bounds_;
  Size round_;
  bool transparent_;
  bool minimized_ = false;
  bool enabled_ = true;
  bool settingEntry_ = false;
  TextFieldParams field_;
};

}  // namespace ui
