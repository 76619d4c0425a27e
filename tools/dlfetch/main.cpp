// dlfetch [--md5 HEX] [--log FILE] [--ca FILE] [--allow-overwrite] URL PATH | dlfetch --help
//
// Downloads URL to PATH with the installer's download engine, as a vendor would to
// test a source: progress on standard output, the engine's result at the end
// ("result: 1"), and with --md5 the digest check. Exit 0 when the file is complete
// (and matches), 1 on any other result, 2 on a usage error (also a --md5 value that
// is not 32 hexadecimal digits; upper-case digits are taken as lower-case) and on a
// refused PATH (below). The diagnostic log goes to the --log file when given; --ca
// names the authorities trusted for HTTPS instead of the system's. SIGINT and
// SIGTERM stop the download (running transfers end, the resume file is saved),
// print the result and exit 130 or 143; a second one ends the program at once.
//
// A file already at PATH is continued only when its resume file (PATH.xml) is
// beside it, that is when an earlier dlfetch run made it; and a PATH.xml is taken as
// that resume file only when it holds a plan for PATH (target_check.h). Any other
// file of those names is the user's and is refused (exit 2) unless --allow-overwrite
// lets the engine replace it. A failed download's cause follows the result, as one
// line on standard error (failure_cause.h).
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <string>

#include "cli/usage.h"
#include "config/CConfigure.h"
#include "engine/download_impl.h"
#include "failure_cause.h"
#include "platform/diag_log.h"
#include "platform/paths.h"
#include "target_check.h"
#include "terminal_progress.h"

namespace {

// The engine's analytics events, written to the diagnostic log.
class LogTracker : public EventTracker {
 public:
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool) override {
    LOG(INFO) << " Event: " << category << " / " << action << " / " << label;
  }
};

struct Options {
  std::string md5;
  std::string log;
  std::string ca;
  std::string url;
  std::string path;
  bool allowOverwrite = false;
  bool help = false;
};

std::atomic<CDownLoadImpl*> g_facade{nullptr};
std::atomic<int> g_stopSignal{0};

void OnStopSignal(int signal) {
  g_stopSignal = signal;
  if (CDownLoadImpl* facade = g_facade.load()) facade->cancel();
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// 32 hexadecimal digits, taken in lower case; false for anything else.
bool NormaliseDigest(std::string* digest) {
  if (digest->size() != 32) return false;
  for (char& c : *digest) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;
}

constexpr char kUsage[] =
    "usage: dlfetch [--md5 HEX] [--log FILE] [--ca FILE] [--allow-overwrite] URL PATH\n";

// False on a command line to refuse; --help sets `help` and stops there.
bool Parse(int argc, char** argv, Options* o) {
  static const option kOptions[] = {
      {"md5", required_argument, nullptr, 'm'}, {"log", required_argument, nullptr, 'l'},
      {"ca", required_argument, nullptr, 'c'},  {"allow-overwrite", no_argument, nullptr, 'o'},
      {"help", no_argument, nullptr, 'h'},      {}};
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (opt) {
      case 'm':
        o->md5 = optarg;
        break;
      case 'l':
        o->log = optarg;
        break;
      case 'c':
        o->ca = optarg;
        break;
      case 'o':
        o->allowOverwrite = true;
        break;
      case 'h':
        o->help = true;
        return true;
      default:
        return false;
    }
  }
  if (argc - optind != 2) return false;
  if (!o->md5.empty() && !NormaliseDigest(&o->md5)) return false;
  o->url = argv[optind];
  o->path = argv[optind + 1];
  return !o->url.empty() && !o->path.empty();
}

void ConfigureLog(const std::string& file) {
  el::Configurations conf;
  conf.setToDefault();
  conf.setGlobally(el::ConfigurationType::Enabled, "false");
  conf.setGlobally(el::ConfigurationType::ToStandardOutput, "false");
  if (!file.empty()) {
    conf.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
    conf.set(el::Level::Info, el::ConfigurationType::Format, "%datetime--[Thread](%thread) %msg");
    conf.set(el::Level::Info, el::ConfigurationType::ToFile, "true");
    conf.set(el::Level::Info, el::ConfigurationType::Filename, file);
  }
  el::Loggers::reconfigureLogger("default", conf);
}

// False, with the reason on standard error, when PATH or PATH.xml holds something
// that is not a download of ours and may not be replaced.
bool MayWriteTarget(const EngineContext& context, const Options& o) {
  if (o.allowOverwrite) return true;
  std::string refusal = TargetRefusal(context, o.path);
  if (refusal.empty()) return true;
  fprintf(stderr, "%s\n", refusal.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  Options options;
  if (!Parse(argc, argv, &options) || options.help) return AnswerUsage(kUsage, options.help);
  ConfigureLog(options.log);
  LogTracker tracker;
  CurlSettings curl;
  if (!options.ca.empty()) curl.caFile = options.ca;
  EngineContext context{platform::Env::Default(), tracker, curl};
  if (!MayWriteTarget(context, options)) return 2;

  DownloadLimits limits;
  limits.isCdnSource = isCdnUrl;
  CDownLoadImpl facade(context, context.env.network(), limits);
  TerminalProgress progress(stdout, isatty(STDOUT_FILENO) == 1);
  facade.setProgressReceiver(&progress);
  g_facade = &facade;
  CatchStopSignals();
  std::wstring path = platform::FromAnsi(options.path);
  int result = facade.SuperDownloadFile(platform::FromAnsi(options.url), path);
  progress.Finish();
  printf("result: %d\n", result);
  if (int signal = g_stopSignal.load()) {
    g_facade = nullptr;
    return 128 + signal;
  }
  bool ok = result == 1;
  if (!ok) {
    fflush(stdout);  // the cause follows the result, also where both go to one place
    fprintf(stderr, "%s\n", FailureCause(result, facade, options.url, options.path).c_str());
  }
  if (ok && !options.md5.empty()) {
    std::wstring expected = platform::FromAnsi(options.md5);
    ok = facade.checkMD5(path, expected, expected, L"dlfetch") == 1;
    printf("md5: %s\n", ok ? "match" : "mismatch");
  }
  return ok ? 0 : 1;
}
