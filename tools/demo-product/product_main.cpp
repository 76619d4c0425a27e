// The demo product: what the demo installer puts into the installation folder under
// the configuration's product process name. It shows one small window until it is
// closed; VELMORA_PRODUCT_CLOSE_AFTER_MS closes it by itself (for unattended demos).
#include <gtk/gtk.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string OwnPath() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure gives an empty path.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, length) : "";
}

gboolean CloseWindow(gpointer window) {
  // Asks the window to close as a user would; with no handler to object, GTK destroys it, which
  // ends the main loop.
  gtk_window_close(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

void CloseAfterRequestedDelay(GtkWidget* window) {
  const char* text = std::getenv("VELMORA_PRODUCT_CLOSE_AFTER_MS");
  if (text == nullptr || *text == '\0') return;
  char* end = nullptr;
  long delay = std::strtol(text, &end, 10);
  // The whole text must be a positive number that fits an int: "1500" sets the timer, while
  // "1500ms", "0" and "-5" are ignored.
  if (*end == '\0' && delay > 0 && delay <= INT_MAX) {
    g_timeout_add(static_cast<guint>(delay), CloseWindow, window);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s: no display to show the window on\n", DL_DEMO_PRODUCT_NAME);
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), DL_DEMO_PRODUCT_NAME);
  gtk_window_set_default_size(GTK_WINDOW(window), 380, 160);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 18);
  GtkWidget* title = gtk_label_new(nullptr);
  gchar* markup = g_markup_printf_escaped("<big><b>%s</b></big>", DL_DEMO_PRODUCT_NAME);
  gtk_label_set_markup(GTK_LABEL(title), markup);
  g_free(markup);
  GtkWidget* where = gtk_label_new(("Demo product, running from\n" + OwnPath()).c_str());
  gtk_label_set_justify(GTK_LABEL(where), GTK_JUSTIFY_CENTER);
  GtkWidget* close = gtk_button_new_with_label("Close");
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
  gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), where, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), close, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  CloseAfterRequestedDelay(window);
  gtk_widget_show_all(window);
  std::printf("%s: window shown\n", DL_DEMO_PRODUCT_NAME);
  std::fflush(stdout);
  gtk_main();
  return 0;
}
