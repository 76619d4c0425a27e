// The GTK windows' accessibility through ATK, which GTK's bridge puts on the
// accessibility bus. A window draws into an accessible area: its accessible has one
// child per item of the window's control tree (ui/accessible_items.h), with the
// item's role, name, states, bounds and "click" action (the notification a mouse
// click raises, run from the main loop after the request has been answered), and
// for a progress bar its value. Children come and go with what the window shows,
// and the changes are signalled as a screen reader expects. The area follows its
// tree only once an assistive technology has asked for its accessible, so a window
// nobody reads pays nothing. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "ui/host.h"

namespace ui {

// A drawing area whose accessible shows `client`'s tree; `client` outlives it.
GtkWidget* NewAccessibleArea(NativeWindowClient& client);

// Presents `window` as a dialog whose description is `message`.
void SetDialogMessage(GtkWidget* window, const std::wstring& message);
std::wstring DialogMessage(GtkWidget* window);

}  // namespace ui
