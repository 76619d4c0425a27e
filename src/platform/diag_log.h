// The diagnostic log: easylogging++'s default logger, Info level only.
//
// Lines look like "2026-12-15 06:17:46,123--[Thread](140210) <text>"; callers write
// texts that start with a blank:  LOG(INFO) << " Click install button";
// Until ConfigureDiagnosticLog runs, lines go to standard output only (no default
// log file). The library serialises lines, so any thread may log.
//
// Stream wide strings as platform::ToUtf8(text), never as std::wstring: the
// library's own wide conversion truncates non-ASCII text without terminating it.
#pragma once

#include <easylogging++.h>

#include <string>

#include "platform/code_page.h"

namespace platform {

// The log file of a run: `workingFolder` + separator + `installerFileName` with its
// last four characters (".exe") replaced by ".log".
std::wstring LogFilePath(const std::wstring& workingFolder, const std::wstring& installerFileName);

// Points the Info level of the default logger at `logFile` (and standard output),
// with the line format above; creates missing folders. When the file cannot be
// created, lines still reach standard output.
void ConfigureDiagnosticLog(const std::wstring& logFile);

// Whether ConfigureDiagnosticLog also writes to standard output (the default). The
// installer turns it off unless it was started in debug mode, where a console
// shows the lines.
void SetLogToStandardOutput(bool enabled);

}  // namespace platform
