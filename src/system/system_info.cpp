/*
 * Answers questions about the machine by passing each one to the matching part of platform::Env
 * and shaping the reply. Registry reads go through readRegistryStringUpTo, which turns every
 * failure into an empty string, and isWindows11 builds its answer on those reads. Because failure
 * and absence look alike here, a caller cannot tell a missing value from a stored empty one or an
 * overlong one.
 */
#include "system/system_info.h"

#include "platform/diag_log.h"
#include "platform/file_version.h"
#include "platform/paths.h"
#include "platform/ui_language_names.h"
#include "system/os_naming.h"

namespace FuntionImpl {
namespace {

// The order matters: isWindows11 settles on the first of these keys that exists, so the
// WOW6432Node view wins whenever both are present.
constexpr const wchar_t* kCurrentVersionKeys[] = {
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion",
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
};

// Length in UTF-16 units, the unit the registry's byte limits count.
size_t Utf16Units(const std::wstring& text) {
  size_t units = 0;
  // Where wchar_t has 32 bits, a character above U+FFFF is one element of the string but a
  // surrogate pair in UTF-16, so size() would count too few. For example, "a" followed by U+1F600
  // counts 1 + 2 = 3.
  for (wchar_t c : text) units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace

std::string getOsName(platform::Env& env) { return env.os().Record().prettyName; }

bool isWindows11(platform::Env& env) {
  platform::RegistryStore& registry = env.registry();
  for (const wchar_t* key : kCurrentVersionKeys) {
    if (!registry.KeyExists(platform::Hive::kLocalMachine, key)) continue;
    // Only the first key that opens is asked.
    std::wstring build =
        readRegistryString(env, platform::Hive::kLocalMachine, key, L"CurrentBuild");
    // The second value name is tried under the same key, and also when CurrentBuild exists but is
    // empty or too long, since all of these read as empty.
    if (build.empty()) {
      build = readRegistryString(env, platform::Hive::kLocalMachine, key, L"CurrentBuildNumber");
    }
    // Returning inside the loop is what keeps the second key from being consulted: a key that
    // exists but holds no build gives false.
    return !build.empty() && IsWindows11Build(build);
  }
  return false;
}

bool isWow64(platform::Env& env) { return Is64BitMachine(env.os().Record().machine); }

std::string getUiLanguageName(platform::Env& env) {
  return platform::UiLanguageName(env.os().UiLanguageId());
}

std::string getFileVersion(platform::Env& env, const std::wstring& path) {
  return platform::FileVersionText(env, path);
}

double getScreenSize(platform::Env& env, int& width, int& height) {
  platform::DisplayMode mode = env.display().PrimaryMode();
  width = mode.width;
  height = mode.height;
  return mode.scale;
}

std::wstring readRegistryStringUpTo(platform::Env& env, platform::Hive root,
                                    const std::wstring& subKey, const std::wstring& valueName,
                                    size_t maxUnits) {
  std::wstring value;
  if (env.registry().ReadString(root, subKey, valueName, &value) != platform::kRegOk) return {};
  // The added 1 is the terminating zero. With maxUnits 130, a text of 129 units passes and one of
  // 130 is refused whole, not shortened.
  if (Utf16Units(value) + 1 > maxUnits) {
    LOG(INFO) << " Registry value " << platform::ToUtf8(valueName) << " of "
              << platform::ToUtf8(subKey) << " is too long to read";
    return {};
  }
  return value;
}

std::wstring readRegistryString(platform::Env& env, platform::Hive root, const std::wstring& subKey,
                                const std::wstring& valueName) {
  return readRegistryStringUpTo(env, root, subKey, valueName, kRegistryReadUnits);
}

bool writeRegistryString(platform::Env& env, platform::Hive root, const std::wstring& subKey,
                         const std::wstring& valueName, const std::wstring& value) {
  return env.registry().WriteString(root, subKey, valueName, value) == platform::kRegOk;
}

bool hasLocalConfigFile(platform::Env& env) {
  platform::FileSystem& files = env.files();
  std::wstring folder = files.ExecutableDir();
  // An unknown executable folder gives false before any path is built from it.
  return !folder.empty() && files.Exists(platform::JoinPath(folder, L"qx_downloader.cfg"));
}

}  // namespace FuntionImpl
