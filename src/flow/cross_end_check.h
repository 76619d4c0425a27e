// The cross-end ID check: a downloader file named like "product_<id>.exe" carries
// an ID that ties the installation to an earlier step of the user on another
// channel. The update service is asked once whether the ID is valid; an invalid or
// missing ID clears the window's package-suffix switch, so the file name is not
// passed on. An unreachable service leaves the switch as it is.
//
// VerifyCrossEndId is the body of the thread function VerifyCrossEndIdThreadFunc.
// The ID is percent-escaped before it goes into the query, so a file name cannot
// add parameters to it. Helpers are pure and thread-safe.
#pragma once

#include <optional>
#include <string>

#include "flow/install_window_state.h"
#include "config/CConfigure.h"

// The text between the last "_" and the last "." of `fileName`; nothing when either
// is missing or the last "." comes before the last "_".
std::optional<std::wstring> CrossEndIdFromFileName(const std::wstring& fileName);

// The number after the first "\"status\":" of the answer, up to the first "," after
// it, read like strtol; nothing when the marker or the comma is missing.
std::optional<long> CrossEndStatus(const std::string& body);

// Waits a second, takes the ID out of the file name of `executablePath`, asks the
// update service and clears `window.packageSuffix` unless the answer says 200.
// Returns 0.
int VerifyCrossEndId(CConfigure& config, InstallWindowState& window,
                     const std::wstring& executablePath);
