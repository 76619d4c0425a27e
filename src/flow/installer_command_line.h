// The product installer's command line, as the install worker hands it to the
// process layer (which splits it with the Windows C runtime's rules): the switches,
// the installation folder, the language code, the setup log and the tracking id.
//
// The folder is closed by one path separator before its quote, so it can never
// escape the quote; a folder holding a double quote is refused, since it could add
// arguments. A double quote inside the log path (the product name comes from the
// update service) is escaped, and a tracking id with blanks or quotes is quoted, so
// each reaches the installer as the one argument it is. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>

namespace flow {

// Room for the command line, terminator included.
inline constexpr size_t kInstallerCommandLineBuffer = 1024;

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "<softwareName>_Setup_YYYYMMDDhhmmss.log".
std::wstring SetupLogName(const std::wstring& softwareName, const LocalTime& time);

// The file name of `programPath` (after its last separator) when it contains "_";
// empty otherwise.
std::wstring TrackingIdOf(const std::wstring& programPath);

struct InstallerCommandLineInput {
  std::wstring installFolder;
  std::wstring languageCode;
  // With its trailing separator; empty when the temporary folder cannot be
  // obtained, and then no /LOG= is passed.
  std::wstring tempFolder;
  std::wstring setupLogName;
  // Empty: "null".
  std::wstring trackingId;
};

enum class InstallerCommandLineStatus {
  kBuilt,
  kQuoteInFolder,  // the folder holds a double quote
  kTooLong,        // more than kInstallerCommandLineBuffer - 1 characters
};

// " /VERYSILENT /SP- /NORESTART /DIR="<folder>/" /LANG=<code>[ /LOG="<temp><log>"]
// /sptrack <id>". The installer receives DIR as the folder with exactly one trailing
// separator. *commandLine is set only for kBuilt.
InstallerCommandLineStatus BuildInstallerCommandLine(const InstallerCommandLineInput& input,
                                                     std::wstring* commandLine);

// The longest installation folder (counted without trailing separators) that
// BuildInstallerCommandLine carries beside the other parts of `parts`; its
// installFolder is not looked at. 0 when the other parts alone fill the buffer.
size_t LongestInstallFolder(const InstallerCommandLineInput& parts);

// The longest folder any line carries: no log, no tracking id, no language code.
// No folder past it can ever be installed, whatever the other parts hold.
size_t LongestInstallFolderOfAnyLine();

// A companion installer's line: " /VERYSILENT /SP- /NORESTART /DIR="<folder>/<name>"
// /LANG=<code> /LOG="<companionPath>.install.log" /sptrack null". The folder and log
// path are quoted (quotes inside escaped), so each reaches the installer as one
// argument.
std::wstring BuildCompanionCommandLine(const std::wstring& installFolder,
                                       const std::wstring& companionName,
                                       const std::wstring& languageCode,
                                       const std::wstring& companionPath);

}  // namespace flow
