#include "system/process_launch.h"

#include <errno.h>

#include <string>

#include "platform/diag_log.h"
#include "platform/folder_chain.h"
#include "platform/logged_on_user.h"
#include "platform/paths.h"

namespace FuntionImpl {
namespace {

void ReportStartError(EventTracker& events, const std::string& code) {
  events.TrackEvent("Other", "StartWindowError", code, false);
}

// The path inside the command's quotes.
std::wstring ProgramOf(const std::wstring& command) {
  return command.size() >= 2 ? command.substr(1, command.size() - 2) : L"";
}

// From after the opening quote up to and including the last separator.
std::wstring WorkingFolderOf(const std::wstring& command) {
  // Index 0 holds the quote, so the separator's index is also the length of the folder. For
  // "/opt/app/run" in quotes the last separator is at 9, and nine characters from index 1 give
  // "/opt/app/".
  size_t last = command.rfind(platform::kPathSeparator);
  if (last == std::wstring::npos || last < 1) return L"";
  return command.substr(1, last);
}

// Root starts nothing that another user could have put in place.
bool MayStartWithOurRights(const std::wstring& command) {
  std::string problem;
  if (platform::MayRunWithOurRights(platform::ToNativePath(ProgramOf(command)), &problem)) {
    return true;
  }
  LOG(INFO) << " Product not started with root's rights, another user can change it: " << problem;
  return false;
}

int StartDirectly(platform::Env& env, EventTracker& events, const std::wstring& command) {
  platform::SpawnRequest request;
  request.commandLine = command;
  request.workingFolder = WorkingFolderOf(command);
  std::unique_ptr<platform::ChildProcess> child;
  int error = MayStartWithOurRights(command) ? env.processes().Spawn(request, &child) : EACCES;
  if (error == 0) return 0;
  std::string text = "CreateProcess failed3 (" + std::to_string(error) + ")";
  LOG(INFO) << text.substr(0, 255);
  ReportStartError(events, std::to_string(error));
  return -1;
}

// Our stand-in for handing the program to the desktop shell: it runs with the rights
// of the user we act for, not ours.
int StartAsLoggedOnUser(platform::Env& env, EventTracker& events, const std::wstring& command) {
  std::wstring path = ProgramOf(command);
  if (!env.files().Exists(path)) {
    LOG(INFO) << " CreateProcess failed1 (" << 2 << ")";
    ReportStartError(events, "2");
    return -1;
  }
  platform::SpawnRequest request;
  request.commandLine = command;
  request.asLoggedOnUser = true;
  std::unique_ptr<platform::ChildProcess> child;
  bool mayStart = platform::LoggedOnUser() || MayStartWithOurRights(command);
  unsigned error =
      mayStart ? static_cast<unsigned>(env.processes().Spawn(request, &child)) : EACCES;
  if (error == 0) return 0;
  LOG(INFO) << " CreateProcess failed2 (" << error << ")";
  ReportStartError(events, std::to_string(error));
  return -1;
}

}  // namespace

int StartTargetMainExe(platform::Env& env, EventTracker& events, const std::wstring& command,
                       int adminFlag) {
  // Root started for a user starts the user's program as that user, whatever the flag.
  bool direct = adminFlag != 0 && !platform::LoggedOnUser();
  return direct ? StartDirectly(env, events, command) : StartAsLoggedOnUser(env, events, command);
}

std::wstring findFileInFolder(platform::Env& env, const std::wstring& folder,
                              const std::wstring& name) {
  platform::FileSystem& files = env.files();
  for (const std::wstring& entry : files.ListFolder(folder)) {
    std::wstring subFolder = folder + entry + platform::kPathSeparator;
    // A linked folder could lead outside the folder, or back into it for ever.
    if (!files.IsRealDirectory(folder + entry)) continue;
    std::wstring candidate = subFolder + name;
    if (files.Exists(candidate)) return candidate;
    std::wstring found = findFileInFolder(env, subFolder, name);
    if (!found.empty()) return found;
  }
  return L"";
}

}  // namespace FuntionImpl
