#include "flow/download_info_query.h"

#include <string>

#include "engine/libcurl_tool.h"
#include "platform/diag_log.h"
#include "platform/paths.h"

namespace {

constexpr uint32_t kStartDelayMs = 1000;
constexpr int kCompanionAttempts = 3;

// Complete means one non-empty URL and path for each display name. With no names and both other
// lists empty the answer is true, and GetSubProgramInfo then asks nothing.
bool CompanionListsComplete(InstallWindowState& window) {
  platform::MutexLock lock(&window.companionMutex);
  size_t count = window.companionNames.size();
  if (window.companionUrls.size() != count || window.companionPaths.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (window.companionUrls[i].empty() || window.companionPaths[i].empty()) return false;
  }
  return true;
}

// The companion's installer is saved under this name in the working folder and its
// setup log beside it.
constexpr const wchar_t kCompanionLogSuffix[] = L".install.log";

// The file name a companion URL ends in: the text after its last "/".
std::wstring CompanionFileName(const std::wstring& url) { return url.substr(url.rfind(L'/') + 1); }

// A name that stays in the working folder, with room for its setup log's suffix.
bool UsableCompanionFileName(const std::wstring& name) {
  return platform::IsPlainFileName(name) && platform::IsPlainFileName(name + kCompanionLogSuffix);
}

struct CompanionEntry {
  std::wstring url;
  std::wstring path;
};

// Up to three attempts at one companion's download URL; an empty entry when all fail.
CompanionEntry QueryCompanion(CLibcurlTool& tool, const std::string& address, int number,
                              const std::wstring& workingFolder) {
  const std::string tag = " GetSubProgram" + std::to_string(number);
  for (int attempt = 0; attempt < kCompanionAttempts; ++attempt) {
    LOG(INFO) << tag << " begin: " << attempt << "/" << kCompanionAttempts;
    std::string body;
    tool.httpGetString(address, &body, true);
    if (body.empty()) continue;
    LOG(INFO) << tag << " ok: " << body.size();
    std::wstring url = CConfigure::getDownloadUrlFromXml(body);
    if (url.empty()) continue;
    LOG(INFO) << tag << " ok: " << url.size();
    std::wstring name = CompanionFileName(url);
    if (name.empty()) continue;
    if (!UsableCompanionFileName(name)) {
      LOG(INFO) << tag << " refused, the Download_url's file name cannot name a file: \""
                << platform::LoggablePath(name) << "\"";
      continue;
    }
    LOG(INFO) << tag << " ok: " << name.size();
    return CompanionEntry{url, platform::JoinPath(workingFolder, name)};
  }
  return CompanionEntry{};
}

void AppendCompanion(InstallWindowState& window, const CompanionEntry& entry) {
  platform::MutexLock lock(&window.companionMutex);
  window.companionUrls.push_back(entry.url);
  window.companionPaths.push_back(entry.path);
}

}  // namespace

CompanionIds CompanionSoftwareIds(int downloaderId) {
  if (downloaderId == 277) return CompanionIds{302, 304};
  if (downloaderId == 278) return CompanionIds{303, 305};
  return CompanionIds{0, 0};
}

bool IsToolkitDownloader(int downloaderId) { return CompanionSoftwareIds(downloaderId).first != 0; }

int AsyncGetCbsInfo(CConfigure& config, InstallWindowState& window) {
  config.services().engine->env.clock().SleepMs(kStartDelayMs);
  // Fetched before this function takes the lock, so the install worker can set installStarted
  // while the request is under way.
  std::optional<std::string> element = config.fetchDownloadInfoXml(false);
  platform::RecursiveMutexLock lock(&config.mutex);
  // LoadConfigureForInstall sets the flag under the same mutex. Either the store and parse below
  // finish before the worker reads loadState, or the answer is dropped here.
  if (window.installStarted) {
    LOG(INFO) << " GetDownloaderInfo(Async) abandon";
    return 0;
  }
  if (element) config.storeDownloadInfoXml(std::move(*element));
  // Runs even when no answer came, on whatever the record then holds.
  config.parseDownloadInfoXml();
  return 0;
}

int GetSubProgramInfo(CConfigure& config, InstallWindowState& window) {
  const ConfigureServices& services = config.services();
  services.engine->env.clock().SleepMs(kStartDelayMs);
  int downloaderId;
  {
    platform::RecursiveMutexLock lock(&config.mutex);
    downloaderId = config.Downloader_id;
  }
  CompanionIds ids = CompanionSoftwareIds(downloaderId);
  if (ids.first == 0) return 0;
  if (CompanionListsComplete(window)) return 0;

  bool wow64 = services.system->isWow64();
  const std::string addresses[] = {MakeCompanionInfoAddress(services.hosts, wow64, ids.first),
                                   MakeCompanionInfoAddress(services.hosts, wow64, ids.second)};
  CLibcurlTool tool(services.engine->curl);
  {
    // The lock covers only the clearing and is taken again for each append, never during a
    // request. With two names listed, a reader in between finds fewer URLs than names and sees the
    // lists as incomplete.
    platform::MutexLock lock(&window.companionMutex);
    window.companionUrls.clear();
    window.companionPaths.clear();
  }
  for (int i = 0; i < 2; ++i) {
    AppendCompanion(window, QueryCompanion(tool, addresses[i], i + 1, window.workingFolder));
  }
  return 0;
}

int LoadConfigureForInstall(CConfigure& config, InstallWindowState& window,
                            const LabelSource& layout) {
  bool loaded;
  {
    platform::RecursiveMutexLock lock(&config.mutex);
    // Setting the flag and reading loadState under one lock leaves no gap in which a background
    // answer could be stored unseen.
    window.installStarted = true;
    loaded = config.loadState == 2;
  }
  if (!loaded) {
    config.getDownloadInfoXml(true);
    platform::RecursiveMutexLock lock(&config.mutex);
    config.parseDownloadInfoXml();
    // The layout is the last resort, used only when parsing the service's answer did not bring
    // loadState to 2.
    if (config.loadState != 2) config.loadFromLayout(layout);
  }
  platform::RecursiveMutexLock lock(&config.mutex);
  if (config.loadState == 2) config.printContent();
  return config.loadState;
}
