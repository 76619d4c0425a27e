// System queries for the rest of the program: the OS name and bitness, the UI
// language name, our own file version, the screen, registry strings and the local
// test marker file.
//
// Free functions that hold no state: each call asks the Env again, so they are as
// thread-safe as the Env. None fails loudly; a missing key, value, file or answer
// gives the empty string or false.
#pragma once

#include <cstddef>
#include <string>

#include "platform/env.h"

namespace FuntionImpl {

// The display name of the running system. On Linux the distribution's name
// (os-release PRETTY_NAME); the Windows names live in system/os_naming.h.
std::string getOsName(platform::Env& env);

// Whether "CurrentBuild" (else "CurrentBuildNumber") of the local machine's
// "SOFTWARE\WOW6432Node\Microsoft\Windows NT\CurrentVersion" key (else the same key
// without "WOW6432Node") names a build above 21999.
bool isWindows11(platform::Env& env);

// Whether the system runs 64-bit code. The installer this replaces was always a
// 32-bit process, so its "32-bit process on 64-bit Windows" meant exactly that; we
// are built natively and ask the machine instead.
bool isWow64(platform::Env& env);

// The name of the user's UI language (system/ui_language_names.h).
std::string getUiLanguageName(platform::Env& env);

// "%d.%d.%d.%d" of the build's product version when `path` is our own executable;
// empty for any other file, since Linux executables carry no version record.
std::string getFileVersion(platform::Env& env, const std::wstring& path);

// The primary display's mode size in pixels into `width` and `height`; returns its
// scale (1.0 when the desktop is not scaled).
double getScreenSize(platform::Env& env, int& width, int& height);

// Registry values are read into a 260-byte buffer of UTF-16 units: at most 129
// units of text plus the terminating zero (a character beyond U+FFFF takes two).
inline constexpr size_t kRegistryReadUnits = 130;

// The string value, or empty when the key or value is missing, is not a string, or
// is longer than `maxUnits` UTF-16 units with its terminating zero (a longer value
// would not fit the buffer the read is made with; a log line names it).
std::wstring readRegistryStringUpTo(platform::Env& env, platform::Hive root,
                                    const std::wstring& subKey, const std::wstring& valueName,
                                    size_t maxUnits);
std::wstring readRegistryString(platform::Env& env, platform::Hive root, const std::wstring& subKey,
                                const std::wstring& valueName);
// Creates the key when missing and stores `value` as a string; true when stored.
bool writeRegistryString(platform::Env& env, platform::Hive root, const std::wstring& subKey,
                         const std::wstring& valueName, const std::wstring& value);

// Whether "qx_downloader.cfg" (file or folder) exists beside our executable.
bool hasLocalConfigFile(platform::Env& env);

}  // namespace FuntionImpl
