// The demo product installer: what the downloader downloads, checks and runs.
//
//   screenrecorder_velmora.exe /VERYSILENT /SP- /NORESTART /DIR=<folder> /LANG=<code>
//                              [/LOG=<file>] /sptrack <id>
//
// Installs the product program it carries (linked in) into <folder> under the
// product's process name and writes its setup log to <file>: the arguments it
// received one per line, the descriptors it inherited, and what it did. Exit 0 when
// installed, 1 when the installation failed, 2 for a bad command line (with a log
// line and a message on standard error).
//
// VELMORA_SETUP_TEST lets tests and demos ask for a misbehaving installer, after the
// arguments are logged: "fail" (exit 3), "crash" (abort), "hang" (wait until killed)
// or "delay:<ms>" (install after a pause).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "setup_arguments.h"

extern "C" {
extern const unsigned char velmora_product_begin[];
extern const unsigned char velmora_product_end[];
}

namespace {

// The product this demo installer is built for names its program (its Process_name).
constexpr char kProductFileName[] = DL_DEMO_PRODUCT_FILE;

// The descriptors open at start, before this program opens any of its own.
std::string InheritedDescriptors() {
  std::string list;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return "(unknown)";
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(folder)) continue;
    list += (list.empty() ? "" : " ") + std::string(entry->d_name);
  }
  closedir(folder);
  return list;
}

class SetupLog {
 public:
  explicit SetupLog(const std::string& path) {
    if (!path.empty()) out_.open(path, std::ios::trunc);
  }
  void Line(const std::string& text) {
    if (!out_.is_open()) return;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    out_ << stamp << "   " << text << '\n' << std::flush;
  }

 private:
  std::ofstream out_;
};

// Writes the product next to its final name and renames it, so a half-written file
// never carries the product's name.
bool InstallProduct(const std::string& folder, SetupLog& log) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    log.Line("Cannot create the installation folder: " + error.message());
    return false;
  }
  fs::path target = fs::path(folder) / kProductFileName;
  fs::path partial = fs::path(folder) / ("." + std::string(kProductFileName) + ".part");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(velmora_product_begin),
              velmora_product_end - velmora_product_begin);
    out.close();
    if (!out) {
      log.Line("Cannot write " + partial.string());
      fs::remove(partial, error);
      return false;
    }
  }
  fs::permissions(partial, fs::perms(0755), error);
  if (!error) fs::rename(partial, target, error);
  if (error) {
    log.Line("Cannot install " + target.string() + ": " + error.message());
    fs::remove(partial, error);
    return false;
  }
  log.Line("Installed: " + target.string());
  return true;
}

// The misbehaviour VELMORA_SETUP_TEST asks for; returns only for none or a delay.
void MisbehaveWhenAsked(SetupLog& log) {
  const char* mode = std::getenv("VELMORA_SETUP_TEST");
  if (mode == nullptr) return;
  if (std::strcmp(mode, "fail") == 0) {
    log.Line("Setup failed on request");
    std::exit(3);
  }
  if (std::strcmp(mode, "crash") == 0) std::abort();
  if (std::strcmp(mode, "hang") == 0) {
    for (;;) pause();
  }
  if (std::strncmp(mode, "delay:", 6) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(mode + 6)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string descriptors = InheritedDescriptors();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  demo_setup::SetupArguments parsed;
  std::string problem;
  bool valid = demo_setup::ParseSetupArguments(arguments, &parsed, &problem);
  SetupLog log(parsed.logPath);
  log.Line("Setup started: " + std::string(argv[0]));
  for (size_t i = 0; i < arguments.size(); ++i) {
    log.Line("Argument " + std::to_string(i + 1) + ": " + arguments[i]);
  }
  log.Line("Inherited descriptors: " + descriptors);
  if (!valid) {
    log.Line("Bad command line: " + problem);
    std::fprintf(stderr, "setup: bad command line: %s\n", problem.c_str());
    return 2;
  }
  log.Line("Installation folder: " + parsed.folder);
  log.Line("Language: " + parsed.language);
  log.Line("Tracking id: " + parsed.trackingId);
  MisbehaveWhenAsked(log);
  bool installed = InstallProduct(parsed.folder, log);
  log.Line(std::string("Setup finished: ") + (installed ? "installed" : "failed"));
  return installed ? 0 : 1;
}
