// InstallRequest: what the user chose for one install attempt, taken from the
// window when Install (or Try again) is clicked. Plain data; the session keeps a
// copy for the attempt, so later changes in the window do not reach a running one.
#pragma once

#include <string>

struct InstallRequest {
  int languageIndex = 0;
  // The folder the product goes into (already moved off a folder pending removal).
  std::wstring installFolder;
  // Set for an attempt started by Try again: the "Retry" label of its events.
  bool retry = false;
};
