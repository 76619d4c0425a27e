#include "flow/installer_command_line.h"

#include <cwchar>

#include "platform/paths.h"
#include "platform/process.h"

namespace flow {
namespace {

// The folder with exactly one trailing separator.
std::wstring FolderWithSeparator(std::wstring folder) {
  while (!folder.empty() && folder.back() == platform::kPathSeparator) folder.pop_back();
  // Stripping every separator before adding one means an empty folder and a folder made only of
  // separators both give a lone separator.
  return folder + platform::kPathSeparator;
}

// The line for `input`, however long.
std::wstring Line(const InstallerCommandLineInput& input) {
  std::wstring line = L" /VERYSILENT /SP- /NORESTART /DIR=\"" +
                      FolderWithSeparator(input.installFolder) + L"\" /LANG=" + input.languageCode;
  if (!input.tempFolder.empty()) {
    line += L" /LOG=" + platform::QuotedArgument(input.tempFolder + input.setupLogName);
  }
  line += L" /sptrack " +
          (input.trackingId.empty() ? L"null" : platform::QuoteArgument(input.trackingId));
  return line;
}

}  // namespace

std::wstring SetupLogName(const std::wstring& softwareName, const LocalTime& time) {
  wchar_t stamp[64];
  // The precisions pad with zeros: 5 March 2024, 07:08:09 gives "_Setup_20240305070809.log", 25
  // characters and well inside the buffer.
  swprintf(stamp, 64, L"_Setup_%.4d%.2d%.2d%.2d%.2d%.2d.log", time.year, time.month, time.day,
           time.hour, time.minute, time.second);
  return softwareName + stamp;
}

std::wstring TrackingIdOf(const std::wstring& programPath) {
  // Without a separator rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as
  // the name.
  std::wstring name = programPath.substr(programPath.rfind(platform::kPathSeparator) + 1);
  return name.find(L'_') == std::wstring::npos ? L"" : name;
}

InstallerCommandLineStatus BuildInstallerCommandLine(const InstallerCommandLineInput& input,
                                                     std::wstring* commandLine) {
  if (input.installFolder.find(L'"') != std::wstring::npos) {
    return InstallerCommandLineStatus::kQuoteInFolder;
  }
  std::wstring line = Line(input);
  if (line.size() >= kInstallerCommandLineBuffer) return InstallerCommandLineStatus::kTooLong;
  *commandLine = line;
  return InstallerCommandLineStatus::kBuilt;
}

size_t LongestInstallFolder(const InstallerCommandLineInput& parts) {
  InstallerCommandLineInput withoutFolder = parts;
  withoutFolder.installFolder.clear();
  // The empty folder still has its separator: a folder adds only its characters.
  size_t others = Line(withoutFolder).size();
  size_t room = kInstallerCommandLineBuffer - 1;
  return others < room ? room - others : 0;
}

size_t LongestInstallFolderOfAnyLine() { return LongestInstallFolder({}); }

std::wstring BuildCompanionCommandLine(const std::wstring& installFolder,
                                       const std::wstring& companionName,
                                       const std::wstring& languageCode,
                                       const std::wstring& companionPath) {
  return L" /VERYSILENT /SP- /NORESTART /DIR=" +
         platform::QuotedArgument(platform::JoinPath(installFolder, companionName)) + L" /LANG=" +
         languageCode + L" /LOG=" + platform::QuotedArgument(companionPath + L".install.log") +
         L" /sptrack null";
}

}  // namespace flow
