#include "flow/install_paths.h"

#include <algorithm>

namespace install_paths {

namespace {

constexpr wchar_t kSeparator = L'/';
constexpr const wchar_t* kBrandWord = L"Velmora";

std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == kSeparator) return folder + name;
  return folder + kSeparator + name;
}

bool EntryNames(const std::vector<std::wstring>& entries, const std::wstring& folder) {
  // The trailing separator keeps "/opt/App" from matching an entry under "/opt/App2/". An entry
  // that is exactly the folder, with nothing after it, does not count either.
  std::wstring marker = folder + kSeparator;
  return std::any_of(entries.begin(), entries.end(), [&](const std::wstring& entry) {
    return entry.find(marker) != std::wstring::npos;
  });
}

}  // namespace

std::wstring EditFolderText(const std::wstring& text) {
  std::wstring folder = text;
  std::replace(folder.begin(), folder.end(), L'\\', kSeparator);
  return folder;
}

std::wstring InstallFolderFromEdit(const std::wstring& text, const std::wstring& softwareName) {
  std::wstring folder = EditFolderText(text);
  // Empty text becomes "/" plus the name. An empty softwareName is found in any text, so nothing
  // is appended.
  if (folder.find(softwareName) == std::wstring::npos) folder += kSeparator + softwareName;
  return folder;
}

std::wstring WithBrandWord(const std::wstring& chosen) {
  if (chosen.find(kBrandWord) != std::wstring::npos) return chosen;
  return Joined(chosen, kBrandWord);
}

FolderProblem CheckInstallFolder(const std::wstring& folder, size_t longestFolder) {
  if (folder.empty()) return FolderProblem::kEmpty;
  size_t kept = folder.find_last_not_of(kSeparator);
  if (kept != std::wstring::npos && kept + 1 > longestFolder) return FolderProblem::kTooLong;
  bool uncarriable = std::any_of(folder.begin(), folder.end(),
                                 [](wchar_t c) { return c == L'"' || c < 0x20 || c == 0x7F; });
  if (uncarriable) return FolderProblem::kUncarriable;
  if (folder.front() != kSeparator) return FolderProblem::kRelative;
  return FolderProblem::kNone;
}

std::wstring FolderNotPendingRemoval(const std::wstring& folder,
                                     const std::vector<std::wstring>& pendingEntries) {
  if (!EntryNames(pendingEntries, folder)) return folder;
  // Ends because the entries are finite and can name only so many numbers. With "/a/b/x" and "/a/b
  // 1/x" pending, "/a/b" becomes "/a/b 2".
  for (int n = 1;; ++n) {
    std::wstring numbered = folder + L" " + std::to_wstring(n);
    if (!EntryNames(pendingEntries, numbered)) return numbered;
  }
}

std::wstring WorkingFolderName(const std::wstring& extraDownloadUrl,
                               const std::wstring& softwareName) {
  size_t slash = extraDownloadUrl.rfind(L'/');
  if (slash == std::wstring::npos) return softwareName;
  // Cuts at the first dot after the slash, unlike InstallerFileName, which cuts at the last:
  // "/dl/app_1.2.exe" gives "app_1" here and "app_1.2" plus the suffix there.
  size_t dot = extraDownloadUrl.find(L'.', slash);
  if (dot == std::wstring::npos) return softwareName;
  return extraDownloadUrl.substr(slash + 1, dot - slash - 1);
}

std::wstring InstallerFileName(const std::wstring& extraDownloadUrl, const std::wstring& suffix) {
  size_t slash = extraDownloadUrl.rfind(L'/');
  std::wstring name =
      slash == std::wstring::npos ? extraDownloadUrl : extraDownloadUrl.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  // The length test keeps the subtraction from wrapping, which would make compare throw on a link
  // shorter than four characters.
  bool exe = extraDownloadUrl.size() >= 4 &&
             extraDownloadUrl.compare(extraDownloadUrl.size() - 4, 4, L".exe") == 0;
  return name + L"_" + suffix + (exe ? L".exe" : L".apk");
}

float DownloadPercent(int64_t downloaded, int64_t total, bool hasCompanions, int stage) {
  float base = 0;
  float span = 80;
  // A stage outside 0 to 2 falls back to the single span of 0 to 80.
  if (hasCompanions && stage >= 0 && stage <= 2) {
    base = stage == 0 ? 0.0f : (stage == 1 ? 40.0f : 60.0f);
    span = stage == 0 ? 40.0f : 20.0f;
  }
  // An unknown or zero total shows the start of the stage and avoids a division by zero.
  if (total <= 0) return base;
  // With companions, 50 of 200 bytes in stage 1 gives 0.25 * 20 + 40 = 45; without them it gives
  // 0.25 * 80 = 20.
  float value = static_cast<float>(downloaded) / static_cast<float>(total) * span + base;
  return static_cast<int>(value) < 0 ? 0.0f : value;
}

}  // namespace install_paths
