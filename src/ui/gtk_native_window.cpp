/*
 * Joins one GTK top-level window to a NativeWindowClient. GTK signals reach static handlers, which
 * recover the object from their user data, turn the event into toolkit points, keys and modifiers,
 * and call the client; calls from the toolkit go the other way and change the widgets. The window
 * holds a fixed container, and that holds the drawing area with the text entry over it. bounds_ is
 * shared state: SetBounds writes it for the program and OnConfigure for the window manager, while
 * showing, shaping and saving read it. field_ carries the limit and callbacks of the current edit,
 * and enabled_ gates buttons, motion, scrolling and keys.
 */
#include "ui/gtk_native_window.h"

#include <cstdio>

#include "platform/code_page.h"
#include "ui/contained_call.h"
#include "ui/gtk_accessible.h"
#include "ui/image_cache.h"
#include "ui/notification.h"
#include "ui/off_screen.h"

namespace ui {

namespace {

// Only Shift and Control survive; other state bits, such as Caps Lock or a held mouse button, are
// dropped. Shift with Alt therefore gives kModShift alone.
int Modifiers(guint state) {
  return ((state & GDK_SHIFT_MASK) ? kModShift : 0) |
         ((state & GDK_CONTROL_MASK) ? kModControl : 0);
}

// The virtual key of a GDK key value; 0 for keys the toolkit does not use.
int VirtualKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return kVkReturn;
    case GDK_KEY_Escape:
      return kVkEscape;
    case GDK_KEY_BackSpace:
      return kVkBack;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:  // Shift+Tab
      return kVkTab;
    case GDK_KEY_Delete:
      return kVkDelete;
    case GDK_KEY_Home:
      return kVkHome;
    case GDK_KEY_End:
      return kVkEnd;
    case GDK_KEY_Left:
      return kVkLeft;
    case GDK_KEY_Right:
      return kVkRight;
    case GDK_KEY_Up:
      return kVkUp;
    case GDK_KEY_Down:
      return kVkDown;
    case GDK_KEY_space:
      return ' ';
    default:
      break;
  }
  // Letters are folded so that 'a' (0x61) and 'A' (0x41) both give 0x41, whatever Shift or Caps
  // Lock did. Keypad digits have GDK values of their own outside these ranges and end as 0.
  guint upper = gdk_keyval_to_upper(keyval);
  if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper;
  return 0;
}

// The cast from void* is right only because each connection passes `this` as a GtkNativeWindow*.
GtkNativeWindow* Self(gpointer p) { return static_cast<GtkNativeWindow*>(p); }

}  // namespace

GtkNativeWindow::GtkNativeWindow(NativeWindowClient& client, const NativeWindowParams& params,
                                 GtkWindow* parent)
    : client_(client), bounds_(params.bounds), transparent_(params.transparent) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // GTK holds its own reference to a top-level window. This extra one keeps window_ valid until
  // the destructor gives it up.
  g_object_ref_sink(window_);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_title(GTK_WINDOW(window_), platform::ToUtf8(params.caption).c_str());
  if (parent) {
    // An owned window is the owner's dialog: the window manager keeps it over the
    // owner and out of the task bar and the pager.
    gtk_window_set_transient_for(GTK_WINDOW(window_), parent);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
  }
  // Keeps GTK from drawing the theme's background under the client's painting.
  gtk_widget_set_app_paintable(window_, TRUE);
  if (transparent_) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    // The visual has to be chosen before the window is realized. Without an RGBA visual on the
    // screen the window keeps its default one.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, rgba);
  }

  fixed_ = gtk_fixed_new();
  area_ = NewAccessibleArea(client_);
  // A drawing area takes no focus by default, yet OnButton and HideTextField move the focus here.
  gtk_widget_set_can_focus(area_, TRUE);
  gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                   GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                   GDK_LEAVE_NOTIFY_MASK);
  entry_ = gtk_entry_new();
  gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
  // The provider is attached to this entry's context alone, so the rules that ShowTextField loads
  // style no other widget.
  entryStyle_ = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(entry_),
                                 GTK_STYLE_PROVIDER(entryStyle_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_fixed_put(GTK_FIXED(fixed_), area_, 0, 0);
  gtk_fixed_put(GTK_FIXED(fixed_), entry_, 0, 0);
  gtk_container_add(GTK_CONTAINER(window_), fixed_);
  gtk_widget_show(fixed_);
  gtk_widget_show(area_);
  // The entry stays hidden until ShowTextField shows it explicitly.
  gtk_widget_set_no_show_all(entry_, TRUE);

  g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(OnLeave), this);
  g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);
  // Keys are caught on the window, before GTK hands them to the focused widget, so OnKey can
  // decide whether the entry gets them.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnState), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(entry_, "changed", G_CALLBACK(OnEntryChanged), this);
  // An insert past the field's limit is refused whole (GTK's own limit would cut it).
  g_signal_connect(
      entry_, "insert-text",
      G_CALLBACK(+[](GtkEditable* editable, gchar* text, gint bytes, gint*, gpointer self) {
        GtkNativeWindow* w = Self(self);
        // Text set by ShowTextField itself is exempt from the limit, and a limit of 0 or less
        // means none.
        if (w->settingEntry_ || w->field_.maxChars <= 0) return;
        glong now = gtk_entry_get_text_length(GTK_ENTRY(editable));
        // Counted in characters, not bytes. With maxChars 10 and 8 characters present, inserting 2
        // passes and inserting 3 is refused as a whole.
        if (now + g_utf8_strlen(text, bytes) <= w->field_.maxChars) return;
        // The entry's default handler does the inserting and runs after this one, so stopping the
        // emission leaves the text as it was.
        g_signal_stop_emission_by_name(editable, "insert-text");
        gtk_widget_error_bell(GTK_WIDGET(editable));
      }),
      this);
  g_signal_connect(entry_, "activate", G_CALLBACK(OnEntryActivate), this);
  g_signal_connect(entry_, "focus-out-event", G_CALLBACK(OnEntryFocusOut), this);
  // bounds_ already equals the argument, so this sizes and places the widgets without calling
  // OnSizeChanged on the client during construction.
  SetBounds(bounds_);
}

// The handlers go first because destroying the widgets can itself raise signals, which would then
// reach a half-destroyed object. The references taken in the constructor are released last.
GtkNativeWindow::~GtkNativeWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(entry_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  g_object_unref(entryStyle_);
}

void GtkNativeWindow::Show(bool show, bool focus) {
  if (!show) {
    gtk_widget_hide(window_);
    // Gone from the screen now, even when the main thread is busy next (the
    // program's end sends its close event right after).
    gdk_display_flush(gtk_widget_get_display(window_));
    return;
  }
  // The position is requested again at each showing, since the window manager may pick a place of
  // its own for a newly mapped window.
  gtk_window_move(GTK_WINDOW(window_), bounds_.left, bounds_.top);
  gtk_widget_show(window_);
  if (focus) gtk_window_present(GTK_WINDOW(window_));
}

// This is the widget's visible flag, so a minimized window still counts as shown.
bool GtkNativeWindow::IsShown() const { return gtk_widget_get_visible(window_); }

Rect GtkNativeWindow::GetBounds() const { return bounds_; }

// The sizes are compared before bounds_ is overwritten, and the client is told last, when
// GetBounds and the shape are already new. Moving (0,0,100,50) to (10,10,110,60) keeps 100 by 50
// and is not reported.
void GtkNativeWindow::SetBounds(const Rect& bounds) {
  bool resized = bounds.width() != bounds_.width() || bounds.height() != bounds_.height();
  bounds_ = bounds;
  // A window that is not resizable takes its size from what its content requests, so the area's
  // request has to change with the bounds.
  gtk_widget_set_size_request(area_, bounds.width(), bounds.height());
  gtk_window_resize(GTK_WINDOW(window_), bounds.width(), bounds.height());
  gtk_window_move(GTK_WINDOW(window_), bounds.left, bounds.top);
  ApplyShape();
  if (resized) client_.OnSizeChanged(Size{bounds.width(), bounds.height()});
}

void GtkNativeWindow::Invalidate(const Rect& rect) {
  gtk_widget_queue_draw_area(area_, rect.left, rect.top, rect.width(), rect.height());
}

void GtkNativeWindow::PaintInto(cairo_t* cr, const Rect& dirty) {
  if (transparent_) {
    // Start from nothing, so that what the skin leaves out stays see-through.
    cairo_save(cr);
    // SOURCE replaces the pixels with transparent ones; under the default OVER operator a fully
    // transparent colour would change nothing. The restore gives the client the default operator
    // back.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  client_.OnPaint(cr, dirty);
}

void GtkNativeWindow::PaintNow(const Rect& rect) {
  GdkWindow* target = gtk_widget_get_window(area_);
  // Before the area is realized and mapped there is nothing to draw on, so the call does nothing.
  if (!target || !gtk_widget_get_mapped(area_)) return;
  cairo_rectangle_int_t area{rect.left, rect.top, rect.width(), rect.height()};
  cairo_region_t* region = cairo_region_create_rectangle(&area);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(target, region);
  // The cairo context belongs to the drawing context, and ending the frame disposes of it; it must
  // not be destroyed here.
  PaintInto(gdk_drawing_context_get_cairo_context(context), rect);
  gdk_window_end_draw_frame(target, context);
  cairo_region_destroy(region);
  // The caller may hold the main thread, so the loop cannot be relied on to send the frame to the
  // display.
  gdk_display_flush(gdk_window_get_display(target));
}

void GtkNativeWindow::Minimize() { gtk_window_iconify(GTK_WINDOW(window_)); }

void GtkNativeWindow::Restore() {
  gtk_window_deiconify(GTK_WINDOW(window_));
  // Cleared at once, so IsMinimized is false right after the call. Minimize leaves the flag to
  // OnState, which sets it when the window system reports the change.
  minimized_ = false;
}

void GtkNativeWindow::Focus() { gtk_window_present(GTK_WINDOW(window_)); }

void GtkNativeWindow::SetTitle(const std::wstring& title) {
  gtk_window_set_title(GTK_WINDOW(window_), platform::ToUtf8(title).c_str());
}

void GtkNativeWindow::SetToolTip(const std::wstring& text) {
  // A null text removes the tip. The temporary UTF-8 string lives until the end of the full
  // expression, long enough for GTK to copy it.
  gtk_widget_set_tooltip_text(area_, text.empty() ? nullptr : platform::ToUtf8(text).c_str());
}

std::wstring GtkNativeWindow::GetToolTip() const {
  // The returned string is a copy to be freed here, or null when there is no tip; g_free accepts
  // null.
  gchar* text = gtk_widget_get_tooltip_text(area_);
  std::wstring tip = text ? platform::FromUtf8(text) : std::wstring();
  g_free(text);
  return tip;
}

void GtkNativeWindow::SetDialogMessage(const std::wstring& message) {
  // The qualification is needed: the member of the same name hides the free function.
  ui::SetDialogMessage(window_, message);
}

std::wstring GtkNativeWindow::GetDialogMessage() const { return DialogMessage(window_); }

bool GtkNativeWindow::SetIcon(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  // The image belongs to the loader. The window takes its own reference, so the loader can be
  // released below; `icon` is afterwards only compared with null.
  GdkPixbuf* icon = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (icon) gtk_window_set_icon(GTK_WINDOW(window_), icon);
  g_object_unref(loader);
  return icon != nullptr;
}

void GtkNativeWindow::SetRoundCorners(Size round) {
  round_ = round;
  ApplyShape();
}

// Must run again whenever bounds_ or round_ changes, because the region is cut for one exact size.
// A zero or negative corner size, or empty bounds, removes the shape and leaves the window square.
void GtkNativeWindow::ApplyShape() {
  if (round_.cx <= 0 || round_.cy <= 0 || bounds_.empty()) {
    gtk_widget_shape_combine_region(window_, nullptr);
    return;
  }
  // The shape of a rounded rectangle, from a one-bit drawing of it.
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A1, bounds_.width(), bounds_.height());
  cairo_t* cr = cairo_create(mask);
  // round_ holds the full width and height of the corner ellipse, hence the halves. For {20, 20}
  // in a 200 by 100 window both radii are 10 and the centres are (190,10), (190,90), (10,90) and
  // (10,10).
  double rx = round_.cx / 2.0, ry = round_.cy / 2.0, w = bounds_.width(), h = bounds_.height();
  cairo_new_sub_path(cr);
  // Quarter arcs run clockwise from the top right corner, and cairo joins each to the one before
  // with a straight line, which draws the edges.
  for (auto [cx, cy, from] : {std::tuple{w - rx, ry, -G_PI / 2}, std::tuple{w - rx, h - ry, 0.0},
                              std::tuple{rx, h - ry, G_PI / 2}, std::tuple{rx, ry, G_PI}}) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The scale turns the unit circle into an ellipse of rx by ry. Points are transformed as they
    // are added, so the restore leaves the path intact.
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + G_PI / 2);
    cairo_restore(cr);
  }
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  // GTK keeps its own copy of the region, so ours is freed below.
  gtk_widget_shape_combine_region(window_, region);
  cairo_region_destroy(region);
  cairo_surface_destroy(mask);
}

bool GtkNativeWindow::ShowTextField(const TextFieldParams& params) {
  // Stored before the entry is touched, so the handlers below already see the new limit and
  // callbacks.
  field_ = params;
  char css[512];
  snprintf(css, sizeof css,
           "entry { font-family: \"%s\"; font-size: %dpx; font-weight: %s; color: #%06X; "
           "padding: 0 2px; min-height: 0; border: none; box-shadow: none; background: none; }",
           params.font.family.c_str(), params.font.size, params.font.bold ? "bold" : "normal",
           params.textColor & 0xFFFFFF);
  gtk_css_provider_load_from_data(entryStyle_, css, -1, nullptr);
  // While this is set, filling the entry triggers neither onChanged nor the length limit.
  settingEntry_ = true;
  gtk_entry_set_text(GTK_ENTRY(entry_), platform::ToUtf8(params.text).c_str());
  settingEntry_ = false;
  gtk_entry_set_visibility(GTK_ENTRY(entry_), !params.password);
  gtk_editable_set_editable(GTK_EDITABLE(entry_), !params.readOnly);
  gtk_widget_set_size_request(entry_, params.rect.width(), params.rect.height());
  gtk_fixed_move(GTK_FIXED(fixed_), entry_, params.rect.left, params.rect.top);
  gtk_widget_show(entry_);
  gtk_widget_grab_focus(entry_);
  return true;
}

void GtkNativeWindow::HideTextField() {
  // Cleared before hiding: the entry may lose the focus as it disappears, and OnEntryFocusOut must
  // then find no onDone to call.
  field_ = TextFieldParams{};
  // With no edit open the focus stays where it is.
  if (!gtk_widget_get_visible(entry_)) return;
  gtk_widget_hide(entry_);
  gtk_widget_grab_focus(area_);
}

bool GtkNativeWindow::SaveAsPng(const std::string& path) {
  while (gtk_events_pending()) gtk_main_iteration();
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  GdkPixbuf* shot = nullptr;
  if (gdkWindow && gtk_widget_get_visible(window_)) {
    // A null result, like a hidden window, leads to the off-screen drawing below. A failed file
    // write does not; it is returned as false.
    shot = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, bounds_.width(), bounds_.height());
  }
  if (shot) {
    gboolean saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved;
  }
  // Not on screen: draw it off screen instead.
  return PaintToPng(client_, Size{bounds_.width(), bounds_.height()}, Scale(), path);
}

gboolean GtkNativeWindow::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // The clip is widened to whole pixels: 10.2 to 20.5 becomes 10 to 21, while an exact 20.0 stays
  // 20.
  Self(self)->PaintInto(cr, Rect{static_cast<int>(x1), static_cast<int>(y1),
                                 static_cast<int>(x2 + 0.999), static_cast<int>(y2 + 0.999)});
  return TRUE;
}

gboolean GtkNativeWindow::OnButton(GtkWidget*, GdkEventButton* event, gpointer self) {
  GtkNativeWindow* w = Self(self);
  // Returning TRUE swallows the press, so a disabled window does not pass it on to GTK's other
  // handlers.
  if (!w->enabled_ || event->button != 1) return TRUE;
  Point p{static_cast<int>(event->x), static_cast<int>(event->y)};
  // A double click also sends an event of type GDK_2BUTTON_PRESS, which matches neither branch;
  // its two ordinary presses are what the client sees.
  if (event->type == GDK_BUTTON_PRESS) {
    if (w->client_.IsCaptionAt(p)) {
      // The window manager takes over the drag and needs screen coordinates. The client gets no
      // OnButtonDown for a caption press, and OnConfigure picks up the new position.
      gtk_window_begin_move_drag(GTK_WINDOW(w->window_), event->button,
                                 static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                                 event->time);
      return TRUE;
    }
    // An entry being edited loses the focus here, so its onDone runs before the client hears of
    // the press.
    gtk_widget_grab_focus(w->area_);
    RunContained("button press", [&] { w->client_.OnButtonDown(p, Modifiers(event->state)); });
  } else if (event->type == GDK_BUTTON_RELEASE) {
    RunContained("button release", [&] { w->client_.OnButtonUp(p, Modifiers(event->state)); });
  }
  return TRUE;
}

gboolean GtkNativeWindow::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  GtkNativeWindow* w = Self(self);
  if (w->enabled_) {
    w->client_.OnMouseMove(Point{static_cast<int>(event->x), static_cast<int>(event->y)},
                           Modifiers(event->state));
  }
  return TRUE;
}

gboolean GtkNativeWindow::OnLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
  // Unlike the other mouse handlers this ignores enabled_, so the client learns that the pointer
  // has gone even while the window is disabled.
  Self(self)->client_.OnMouseLeave();
  return TRUE;
}

gboolean GtkNativeWindow::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  GtkNativeWindow* w = Self(self);
  // Up counts as 1 and down as -1. Sideways steps leave 0 and are not reported.
  int delta = 0;
  if (event->direction == GDK_SCROLL_UP) delta = 1;
  if (event->direction == GDK_SCROLL_DOWN) delta = -1;
  if (event->direction == GDK_SCROLL_SMOOTH) delta = event->delta_y < 0 ? 1 : -1;
  if (w->enabled_ && delta != 0) {
    w->client_.OnScroll(Point{static_cast<int>(event->x), static_cast<int>(event->y)}, delta);
  }
  return TRUE;
}

gboolean GtkNativeWindow::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  GtkNativeWindow* w = Self(self);
  if (!w->enabled_) return TRUE;
  // While the text field is edited, the keys are its own (Return arrives as
  // "activate"), except Tab, which moves along the window's own focus chain.
  bool tab = VirtualKey(event->keyval) == kVkTab;
  // FALSE lets GTK deliver the key to the focused entry; the client does not see it.
  if (gtk_widget_has_focus(w->entry_) && !tab) return FALSE;
  RunContained("key", [&] {
    int key = VirtualKey(event->keyval);
    // The key comes first and the character only if the key was not consumed: an unconsumed 'a'
    // arrives as key 'A', then as character 'a'. A letter such as 'é' has no virtual key and
    // arrives as a character alone.
    bool consumed = key != 0 && w->client_.OnKeyDown(key, Modifiers(event->state));
    gunichar c = gdk_keyval_to_unicode(event->keyval);
    // Codes below 0x20 are control characters such as Return and Escape, and a key held with
    // Control is a command rather than text.
    if (!consumed && c >= 0x20 && !(event->state & GDK_CONTROL_MASK)) {
      w->client_.OnChar(static_cast<wchar_t>(c));
    }
  });
  return TRUE;
}

gboolean GtkNativeWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  RunContained("close request", [self] { Self(self)->client_.OnSystemClose(); });
  return TRUE;  // the window decides; nothing is destroyed here
}

gboolean GtkNativeWindow::OnState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  // Follows the window system's report, so minimizing from outside the program is noticed too.
  Self(self)->minimized_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  return FALSE;
}

gboolean GtkNativeWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  // The user or the window manager moved the window: what is centred over it
  // later must start from where it is now.
  Rect& bounds = Self(self)->bounds_;
  // Only the position is taken from the event; the size stays the one SetBounds set. Bounds
  // (100,100,500,400) with an event at (130,90) become (130,90,530,390).
  bounds = Rect{event->x, event->y, event->x + bounds.width(), event->y + bounds.height()};
  return FALSE;
}

gboolean GtkNativeWindow::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self) {
  Self(self)->client_.OnActivate(true);
  // FALSE lets GTK's own handler run as well, which passes the focus on to the widget inside the
  // window.
  return FALSE;
}

void GtkNativeWindow::OnEntryChanged(GtkEditable* editable, gpointer self) {
  GtkNativeWindow* w = Self(self);
  if (w->settingEntry_ || !w->field_.onChanged) return;
  // The callback gets the whole text, not the change; -1 means up to the end. GTK returns a copy,
  // freed below.
  char* text = gtk_editable_get_chars(editable, 0, -1);
  w->field_.onChanged(platform::FromUtf8(text));
  g_free(text);
}

void GtkNativeWindow::OnEntryActivate(GtkEntry*, gpointer self) {
  GtkNativeWindow* w = Self(self);
  if (w->field_.onReturn) w->field_.onReturn();
}

gboolean GtkNativeWindow::OnEntryFocusOut(GtkWidget*, GdkEventFocus*, gpointer self) {
  GtkNativeWindow* w = Self(self);
  if (w->field_.onDone) {
    // The callback is copied because it may end the edit through HideTextField, which resets
    // field_ and would destroy the function while it runs.
    std::function<void()> done = w->field_.onDone;
    done();
  }
  // The entry's own focus-out handling still has to run.
  return FALSE;
}

}  // namespace ui
