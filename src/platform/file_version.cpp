/*
 * Tells our own executable from other files by comparing resolved paths, so a symbolic link to it
 * gives the linked version too.
 */
#include "platform/file_version.h"

#include "platform/product_identity.h"

namespace platform {

std::string FileVersionText(Env& env, const std::wstring& path) {
  FileSystem& files = env.files();
  if (path.empty() || !files.Exists(path)) return {};
  std::wstring own = files.LongPath(files.ExecutablePath());
  if (own.empty() || files.LongPath(path) != own) return {};
  return LinkedProductIdentity().version;
}

}  // namespace platform
