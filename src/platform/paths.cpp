#include "platform/paths.h"

#include <algorithm>
#include <cstdio>

#include "platform/code_page.h"

namespace platform {

std::string ToNativePath(const std::wstring& path) { return ToUtf8(path); }

std::wstring FromNativePath(const std::string& path) { return FromUtf8(path); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  // An empty folder must return here, since back() on an empty string is undefined.
  if (folder.empty()) return name;
  if (folder.back() == kPathSeparator) return folder + name;
  return folder + kPathSeparator + name;
}

bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  bool separatorOrControl = std::any_of(name.begin(), name.end(), [](wchar_t c) {
    return c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F;
  });
  return !separatorOrControl && ToUtf8(name).size() <= kMaxFileNameBytes;
}

std::string LoggablePath(const std::wstring& path) {
  std::string shown;
  for (char c : ToUtf8(path)) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}

}  // namespace platform
