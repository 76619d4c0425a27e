/*
 * Formats the build's version numbers as text, but only for a path that resolves to the running
 * executable.
 */
#include "platform/file_version.h"

#include <cstdio>

#include "build_settings.h"

namespace platform {

std::string FileVersionText(Env& env, const std::wstring& path) {
  FileSystem& files = env.files();
  if (path.empty() || !files.Exists(path)) return {};
  std::wstring own = files.LongPath(files.ExecutablePath());
  // An empty `own` is refused first, since two empty results would otherwise compare equal.
  if (own.empty() || files.LongPath(path) != own) return {};
  char text[64];
  std::snprintf(text, sizeof(text), "%d.%d.%d.%d", settings::kVersionMajor, settings::kVersionMinor,
                settings::kVersionPatch, settings::kVersionTweak);
  return text;
}

}  // namespace platform
