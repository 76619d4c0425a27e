/*
 * Turns the installer's argument list into a SetupArguments, comparing one entry at a time with
 * the known switches. The error string doubles as the result: parsing succeeds if it is empty at
 * the end, so the caller must pass it in empty.
 */
#include "setup_arguments.h"

#include <strings.h>

namespace demo_setup {
namespace {

bool IsSwitch(const std::string& argument, const char* name) {
  return strcasecmp(argument.c_str(), name) == 0;
}

// The value of "/NAME=value" in *value when `argument` starts with `prefix`.
bool TakeValue(const std::string& argument, const std::string& prefix, std::string* value) {
  // "/dir=/opt/app" with the prefix "/DIR=" yields "/opt/app", and a bare "/DIR=" yields an empty
  // value. Without a match *value keeps its content.
  if (argument.size() < prefix.size() ||
      strncasecmp(argument.c_str(), prefix.c_str(), prefix.size()) != 0) {
    return false;
  }
  *value = argument.substr(prefix.size());
  return true;
}

}  // namespace

bool ParseSetupArguments(const std::vector<std::string>& arguments, SetupArguments* parsed,
                         std::string* error) {
  auto fail = [&](const std::string& problem) {
    // Later problems do not replace the first one.
    if (error->empty()) *error = problem;
  };
  bool haveFolder = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (IsSwitch(argument, "/VERYSILENT")) {
      parsed->verySilent = true;
    } else if (IsSwitch(argument, "/SP-")) {
      parsed->noStartupPrompt = true;
    } else if (IsSwitch(argument, "/NORESTART")) {
      parsed->noRestart = true;
    } else if (TakeValue(argument, "/DIR=", &parsed->folder)) {
      haveFolder = true;
      if (parsed->folder.empty() || parsed->folder[0] != '/') {
        fail("the installation folder is not an absolute path: \"" + parsed->folder + "\"");
      }
    } else if (TakeValue(argument, "/LANG=", &parsed->language)) {
    } else if (TakeValue(argument, "/LOG=", &parsed->logPath)) {
      if (parsed->logPath.empty()) fail("/LOG= names no file");
    } else if (IsSwitch(argument, "/sptrack")) {
      if (i + 1 < arguments.size()) {
        // Steps over the value, so it is taken as it stands, even when it looks like a switch.
        parsed->trackingId = arguments[++i];
      } else {
        fail("/sptrack without a value");
      }
    } else {
      fail("unknown argument: \"" + argument + "\"");
    }
  }
  if (!haveFolder) fail("no installation folder (/DIR=)");
  return error->empty();
}

}  // namespace demo_setup
