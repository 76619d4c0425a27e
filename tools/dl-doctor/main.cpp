// dl-doctor: runs the installer's configuration steps against the vendor's services
// as they would run at the moment of the click, and prints what the installer would
// do: the record's dump lines, the candidate URLs, the portal URL, the chosen URL,
// the 64-bit decision, the CDN status, the remote size and, for a file name given
// on the command line, the cross-end verdict.
//
//   dl-doctor [--update-host HOST] [--regional-host HOST] [--ca FILE] [FILE_NAME]
//
// The hosts default to this build's settings; the options point the check at a
// staging service or a stand-in instead. Exit 0 when a URL was chosen, 1 when none
// was, 2 on a usage error.
#include <getopt.h>

#include <iostream>
#include <mutex>
#include <string>

#include "flow/cross_end_check.h"
#include "flow/download_info_query.h"
#include "flow/source_choice.h"
#include "flow/system_info_probe.h"
#include "cli/usage.h"
#include "config/CConfigure.h"
#include "config/configure_file_labels.h"
#include "engine/download_task_manager.h"
#include "engine/engine_context.h"
#include "config/number_text.h"
#include "platform/code_page.h"
#include "platform/env.h"

namespace {

struct DoctorOptions {
  UpdateHosts hosts = UpdateHosts::FromSettings();
  CurlSettings curl;
  std::wstring fileName;
};

constexpr char kUsage[] =
    "usage: dl-doctor [--update-host HOST] [--regional-host HOST] [--ca FILE] [FILE_NAME]\n";

enum class Parsed { kRun, kHelp, kUsageError };

Parsed ParseArguments(int argc, char** argv, DoctorOptions* options) {
  static const option kOptions[] = {{"update-host", required_argument, nullptr, 'u'},
                                    {"regional-host", required_argument, nullptr, 'r'},
                                    {"ca", required_argument, nullptr, 'c'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {}};
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (opt) {
      case 'u':
        options->hosts.primary = optarg;
        break;
      case 'r':
        options->hosts.regional = optarg;
        break;
      case 'c':
        options->curl.caFile = optarg;
        break;
      case 'h':
        return Parsed::kHelp;
      default:
        return Parsed::kUsageError;
    }
  }
  if (argc - optind > 1) return Parsed::kUsageError;
  if (optind < argc) options->fileName = platform::FromAnsi(argv[optind]);
  return Parsed::kRun;
}

// Events are printed as they are sent; the CDN cache status is kept for the summary.
class PrintingTracker : public EventTracker {
 public:
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::cout << "event: " << category << " / " << action << " / " << label << std::endl;
    if (action == "3.CDNStatus") cdnStatus_ = label;
  }
  std::string cdnStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cdnStatus_;
  }

 private:
  std::mutex mutex_;
  std::string cdnStatus_;
};

int32_t LabelNumber(const LabelSource& labels, const wchar_t* name) {
  std::wstring text;
  labels.labelText(name, &text);
  return AtolInt32(platform::ToAnsi(text));
}

std::string Narrow(const std::wstring& text) { return platform::ToUtf8(text); }

// The source steps of the install worker; returns the URL it would download.
std::wstring ChooseUrl(CConfigure& config, const LabelSource& labels, SystemProbe& system) {
  SourceChoice choice = ChooseDownloadSource(config, labels, system);
  const std::wstring& portal = choice.portalUrl;
  std::cout << "portal URL: " << (portal.empty() ? "(none)" : Narrow(portal)) << std::endl;
  std::cout << "candidates:" << (config.remoteUrls.empty() ? " (none)" : "") << std::endl;
  for (const std::wstring& url : config.remoteUrls) std::cout << "  " << Narrow(url) << std::endl;
  const std::wstring& chosen = choice.chosenUrl;
  std::cout << "chosen URL: " << (chosen.empty() ? "(none)" : Narrow(chosen)) << std::endl;
  using Check = SourceChoice::PackageCheck;
  switch (choice.packageCheck) {
    case Check::kNot64BitSystem:
      std::cout << "64-bit: not checked (32-bit system)" << std::endl;
      break;
    case Check::kNot64BitPackage:
      std::cout << "64-bit: not checked (not a 64-bit package)" << std::endl;
      break;
    case Check::kKept:
      std::cout << "64-bit: package present, kept" << std::endl;
      break;
    case Check::kReplaced:
      std::cout << "64-bit: missing, changed to " << Narrow(choice.url) << std::endl;
      break;
  }
  return choice.url;
}

void PrintCrossEnd(CConfigure& config, const std::wstring& fileName) {
  if (fileName.empty()) {
    std::cout << "cross-end: no file name given" << std::endl;
    return;
  }
  InstallWindowState window;
  VerifyCrossEndId(config, window, fileName);
  std::optional<std::wstring> id = CrossEndIdFromFileName(fileName);
  std::cout << "cross-end: " << (id ? "ID \"" + Narrow(*id) + "\" " : "no ID ")
            << (window.packageSuffix ? "accepted, file name passed on"
                                     : "refused, file name not passed on")
            << std::endl;
}

void PrintRemoteSize(const EngineContext& context, const std::wstring& url,
                     PrintingTracker& events) {
  std::cout << "CDN URL: " << (isCdnUrl(url) ? "yes" : "no") << std::endl;
  if (url.empty()) return;
  CDownloadTaskManager plan(context, platform::ToAnsi(url), "", "");
  CURLcode code = CURLE_OK;
  int64_t size = plan.getContentLength(&code);
  std::cout << "remote size: " << size << " bytes (transfer result " << static_cast<int>(code)
            << ")" << std::endl;
  std::string cdn = events.cdnStatus();
  std::cout << "CDN status: " << (cdn.empty() ? "not reported" : cdn) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  DoctorOptions options;
  const Parsed parsed = ParseArguments(argc, argv, &options);
  if (parsed != Parsed::kRun) return AnswerUsage(kUsage, parsed == Parsed::kHelp);
  platform::Env& env = platform::Env::Default();
  std::unique_ptr<ConfigureFileLabels> labels = ConfigureFileLabels::FromSkin(env.resources());
  if (!labels) {
    std::cerr << "dl-doctor: this build carries no configure/configure.xml" << std::endl;
    return 1;
  }
  PrintingTracker events;
  SystemInfoProbe system(env);
  const EngineContext context{env, events, options.curl};
  ConfigureServices services{&context, &system, options.hosts, labels.get()};
  CConfigure config(LabelNumber(*labels, L"Downloader_id"), LabelNumber(*labels, L"Language_id"),
                    LabelNumber(*labels, L"Site_id"), services);
  std::cout << "update service: " << options.hosts.primary << " (regional "
            << options.hosts.regional << "), 64-bit system: " << (system.isWow64() ? "yes" : "no")
            << ", marker file: " << (system.hasLocalConfigFile() ? "yes" : "no") << std::endl;

  InstallWindowState window;
  LoadConfigureForInstall(config, window, *labels);
  std::cout << "loaded from: "
            << (config.loadSource == UpdateService ? "update service" : "configuration file")
            << std::endl;
  std::wstring url = ChooseUrl(config, *labels, system);
  PrintRemoteSize(context, url, events);
  PrintCrossEnd(config, options.fileName);
  return url.empty() ? 1 : 0;
}
