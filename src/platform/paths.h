// Paths: the program keeps paths as wide strings (as the rest of its texts) and
// hands them to the OS as UTF-8. The separator is '/'; where the installer joins
// a folder and a name it uses kPathSeparator.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

inline constexpr wchar_t kPathSeparator = L'/';

// The name of the state and registry folders, shared by every product's downloader (one
// registry for the vendor's downloaders); also the temp and cache folders' name when no
// product names them (platform/product_identity.h).
inline constexpr char kProgramFolderName[] = "velmora-downloader";

// UTF-8 bytes of a wide path for the OS; invalid code points become U+FFFD.
std::string ToNativePath(const std::wstring& path);
// Wide form of a path the OS gave us (UTF-8; invalid bytes become U+FFFD).
std::wstring FromNativePath(const std::string& path);

// `folder` + separator + `name`, without doubling a separator already there.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// The longest file name the file systems take, in bytes of its UTF-8 form.
inline constexpr size_t kMaxFileNameBytes = 255;

// Whether `name` joined to a folder stays one entry of that folder: not empty, not
// "." or "..", no '/' or '\' (a separator for the user and the product installer),
// no control character (below 0x20, 0x7F) and at most kMaxFileNameBytes. What comes
// from outside and becomes part of a path passes this first.
bool IsPlainFileName(const std::wstring& name);

// `path` for a log line: UTF-8 with each control character written as \xNN, so a
// name from outside cannot break or forge a line.
std::string LoggablePath(const std::wstring& path);

}  // namespace platform
