// minimal-window: the smallest GTK 3 program with a window of the installer's size and one line
// of text; the yardstick exec-to-paint measures the installer against.
#include <getopt.h>
#include <gtk/gtk.h>

#include "cli/usage.h"

int main(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {}};
  const char* usage = "usage: minimal-window\n";
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    return AnswerUsage(usage, opt == 'h');
  }
  if (optind != argc) return AnswerUsage(usage, false);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 650, 360);
  gtk_window_set_title(GTK_WINDOW(window), "minimal-window");
  gtk_container_add(GTK_CONTAINER(window), gtk_label_new("Velmora Screen Recorder"));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
