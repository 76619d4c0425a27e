// The .NET Framework check of the finish page: does the product's installation
// folder ask for a newer framework than the machine has? When it does, the product
// shows its own framework check and the installer keeps out of its way.
//
// The needed version comes from "NetFrameCheck.db" in the installation folder, an
// INI-like UTF-8 file read as text lines of at most 1023 characters; the local one
// from the registry. Stateless; thread-safe as the Env is. Nothing here fails
// loudly: unreadable or odd input gives the empty version.
#pragma once

#include <string>

#include "platform/env.h"

namespace FuntionImpl {

// "Version" of the local machine's .NET 4 client setup key (at most 259 characters),
// or empty.
std::wstring getLocalNetVersion(platform::Env& env);

// The "NetFrameworkVersion" value of the [Settings] section of
// `folder`/NetFrameCheck.db, or empty when the file or the key is missing.
std::wstring readNeedNetVersion(platform::Env& env, const std::wstring& folder);

// True when the needed version is set and the local one is older; logs both.
bool WillShowNetFrameCheck(platform::Env& env, const std::wstring& folder);

// The parsing behind readNeedNetVersion, over the file's bytes. Text-mode reading:
// CR LF reads as LF, invalid UTF-8 bytes read as U+FFFD, a line longer than 1023
// characters is read as several. Lines shorter than 3 characters are skipped;
// "[Settings]" opens the section, "[Text]" ends the reading; in the section a line
// whose first "=" follows a key exactly "NetFrameworkVersion" gives the rest of the
// line, line end included.
std::wstring ParseNeedNetVersion(const std::string& bytes);

// Whether `local` is older than `need`: both split at "." into four components, each
// the decimal number it starts with (blanks skipped; 0 when there is none or it is
// missing), compared from the first.
bool IsNetVersionOlder(const std::wstring& local, const std::wstring& need);

}  // namespace FuntionImpl
