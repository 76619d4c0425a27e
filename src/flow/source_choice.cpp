/*
 * Runs the steps of the source choice in order and records the outcome of each: ask the portal,
 * extend the record's list, pick a candidate, then test a 64-bit package where that applies. Each
 * call that finds a portal URL appends it to the record again.
 */
#include "flow/source_choice.h"

#include <vector>

#include "flow/source_selection.h"

SourceChoice ChooseDownloadSource(CConfigure& config, const LabelSource& configFile,
                                  SystemProbe& system) {
  SourceSelection selection(config, configFile);
  SourceChoice choice;
  choice.portalUrl = selection.getCnetDownloadUrl();
  std::vector<std::wstring> candidates;
  {
    // Held only for the append and the copy, so the selection and its web request work on a
    // snapshot without blocking other users of the record.
    platform::RecursiveMutexLock lock(&config.mutex);
    if (!choice.portalUrl.empty()) config.remoteUrls.push_back(choice.portalUrl);
    candidates = config.remoteUrls;
  }
  choice.chosenUrl = selection.checkRemotePath(candidates, 1);
  choice.url = choice.chosenUrl;
  if (!system.isWow64()) {
    choice.packageCheck = SourceChoice::PackageCheck::kNot64BitSystem;
  } else if (choice.url.find(L"_64.exe") == std::wstring::npos) {
    choice.packageCheck = SourceChoice::PackageCheck::kNot64BitPackage;
  } else {
    std::wstring checked = selection.check64BitLink(choice.url);
    // check64BitLink returns its argument unchanged when it keeps it, so a difference means a
    // replacement.
    choice.packageCheck = checked == choice.url ? SourceChoice::PackageCheck::kKept
                                                : SourceChoice::PackageCheck::kReplaced;
    choice.url = checked;
  }
  return choice;
}
