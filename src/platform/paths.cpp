/*
 * Converts paths between wide text and UTF-8 and joins them.
 */
#include "platform/paths.h"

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

}  // namespace platform
