/*
 * Runs the toolkit on GLib's main loop: posted tasks become idle sources, timers become timeout
 * sources, and both call their function through RunContained. Windows, the folder chooser and
 * message boxes are GTK windows, placed over the owner's window when it has one. Sources refer
 * back to the host or to data of their own, so the destructor removes those still pending.
 */
#include "ui/gtk_host.h"

#include <gtk/gtk.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "ui/contained_call.h"
#include "ui/gtk_display.h"
#include "ui/gtk_native_window.h"

namespace ui {

namespace {

class GtkLoop : public HostLoop {
 public:
  GtkLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
  ~GtkLoop() override { g_main_loop_unref(loop_); }
  void Run() override { g_main_loop_run(loop_); }
  void Quit() override { g_main_loop_quit(loop_); }

 private:
  GMainLoop* loop_;
};

struct TimerData {
  std::function<void()> fire;
};

gboolean FireTimer(gpointer data) {
  // The callback may stop this very timer: run a copy.
  std::function<void()> fire = static_cast<TimerData*>(data)->fire;
  // StopTimer removes the source, and DeleteTimer then frees the TimerData with the original
  // function in it; the copy keeps the running one alive.
  RunContained("timer", fire);
  return G_SOURCE_CONTINUE;
}

void DeleteTimer(gpointer data) { delete static_cast<TimerData*>(data); }

GtkWindow* Parent(NativeWindow* owner) {
  auto* native = dynamic_cast<GtkNativeWindow*>(owner);
  return native ? native->gtkWindow() : nullptr;
}

}  // namespace

std::unique_ptr<GtkHost> GtkHost::Create(platform::Env& env) {
  // GTK must be initialised before GtkDisplay is made, as its constructor already queries GDK. A
  // null result means that GTK could not start.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  env.SetDisplay(std::make_unique<GtkDisplay>());
  return std::unique_ptr<GtkHost>(new GtkHost());
}

GtkHost::~GtkHost() {
  // Idle sources from Post carry `this` as their data and are removed one per call until none is
  // left. Timer sources carry a TimerData instead, so they are removed by id.
  while (g_source_remove_by_user_data(this)) {
  }
  for (const auto& [id, source] : timers_) g_source_remove(source);
}

std::unique_ptr<NativeWindow> GtkHost::CreateNativeWindow(NativeWindowClient& client,
                                                          const NativeWindowParams& params) {
  return std::make_unique<GtkNativeWindow>(client, params, Parent(params.owner));
}

int GtkHost::RunOneTask(void* self) {
  // Finding no task is harmless: the source just ends.
  if (std::function<void()> task = static_cast<GtkHost*>(self)->tasks_.Pop()) {
    RunContained("posted message", task);
  }
  return G_SOURCE_REMOVE;
}

void GtkHost::Post(std::function<void()> task) {
  tasks_.Push(std::move(task));
  // One source per task, each running the oldest task: a task that runs a nested
  // loop leaves the later ones to that loop.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunOneTask, this, nullptr);
}

std::unique_ptr<HostLoop> GtkHost::NewLoop() { return std::make_unique<GtkLoop>(); }

int GtkHost::StartTimer(uint32_t periodMs, std::function<void()> fire) {
  int id = nextTimer_++;
  timers_[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, periodMs, FireTimer,
                                   new TimerData{std::move(fire)}, DeleteTimer);
  return id;
}

void GtkHost::StopTimer(int id) {
  auto it = timers_.find(id);
  // An unknown or already stopped id is ignored.
  if (it == timers_.end()) return;
  g_source_remove(it->second);
  timers_.erase(it);
}

bool GtkHost::PickFolder(NativeWindow* owner, const std::wstring& startFolder,
                         std::wstring* folder) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      nullptr, Parent(owner), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL,
      "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  if (!startFolder.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog),
                                        platform::ToNativePath(startFolder).c_str());
  }
  bool chosen = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // `folder` is written only when the user accepts and GTK has a local path for the choice;
    // otherwise it stays as it was and the result is false.
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      *folder = platform::FromNativePath(name);
      g_free(name);
      chosen = true;
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

void GtkHost::ShowSystemMessage(NativeWindow* owner, const std::wstring& title,
                                const std::wstring& text) {
  // The text goes through "%s" so that a percent sign in it is shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(Parent(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", platform::ToUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), platform::ToUtf8(title).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace ui
