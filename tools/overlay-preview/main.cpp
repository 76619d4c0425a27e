// overlay-preview: opens the installer's overlay hint window on the screen ($DISPLAY) as the
// finish page's start button does, and lets it start a program.
//
//   overlay-preview [--duration SECONDS] [--admin 0|1] [--language INDEX] PROGRAM
//
// The overlay starts PROGRAM (directly with --admin 1, the default; as the logged-on user with
// 0), stays SECONDS (default 3, at least 1) and ends this process with status 0. A program that
// cannot be started shows the shortcut hint first. The events the overlay sends are printed on
// standard output, one a line: "event: CATEGORY/ACTION/LABEL", with " now" when sent at once.
// Exit status 2: a usage error or no display.
#include <getopt.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "Common/alient_wnd.h"
#include "flow/language_table.h"
#include "cli/usage.h"
#include "platform/code_page.h"
#include "ui/gtk_host.h"

namespace {

constexpr const char* kUsage =
    "usage: overlay-preview [--duration SECONDS] [--admin 0|1] [--language INDEX] PROGRAM\n";

class PrintingTracker : public EventTracker {
 public:
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool sendNow) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::cout << "event: " << category << '/' << action << '/' << label << (sendNow ? " now" : "")
              << std::endl;
  }

 private:
  std::mutex mutex_;
};

struct Options {
  int duration = 3;
  int adminFlag = 1;
  int languageIndex = 0;
  std::string program;
  bool help = false;
};

bool ParseNumber(const char* text, int low, int high, int* value) {
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < low || number > high) return false;
  *value = static_cast<int>(number);
  return true;
}

// False on a command line to refuse; --help sets `help` and stops there.
bool ParseOptions(int argc, char** argv, Options* options) {
  const option longOptions[] = {{"duration", required_argument, nullptr, 'd'},
                                {"admin", required_argument, nullptr, 'a'},
                                {"language", required_argument, nullptr, 'l'},
                                {"help", no_argument, nullptr, 'h'},
                                {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
    if (c == 'h') {
      options->help = true;
      return true;
    }
    bool good =
        (c == 'd' && ParseNumber(optarg, 1, 3600, &options->duration)) ||
        (c == 'a' && ParseNumber(optarg, 0, 1, &options->adminFlag)) ||
        (c == 'l' && ParseNumber(optarg, 0, lang::kLanguageCount - 1, &options->languageIndex));
    if (!good) return false;
  }
  if (optind != argc - 1) return false;
  options->program = argv[optind];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  Options options;
  if (!ParseOptions(argc, argv, &options) || options.help) {
    return AnswerUsage(kUsage, options.help);
  }
  platform::Env& env = platform::Env::Default();
  std::unique_ptr<ui::GtkHost> host = ui::GtkHost::Create(env);
  if (!host) {
    std::cerr << "overlay-preview: no display to show the overlay on\n";
    return 2;
  }
  ui::Toolkit toolkit(env, *host);
  static PrintingTracker events;
  AlientServices services{&env, &events, [] { std::_Exit(0); }};
  std::wstring command = L"\"" + platform::FromUtf8(options.program) + L"\"";
  CAlientWnd::Open(new CAlientWnd(toolkit, options.adminFlag, command, L"Velmora Screen Recorder",
                                  options.duration, options.languageIndex, services));
  return 1;
}
