// RegistryStore: the file-backed stand-in for the Windows registry.
//
// One file per hive ("HKLM.json", "HKCU.json") under a root folder. Key paths use
// backslashes and compare case-insensitively, as do value names; the case first
// written is kept for display. Only string (REG_SZ) and multi-string (REG_MULTI_SZ)
// values exist. Every change is a read-modify-write of the hive under an exclusive
// flock on "<hive>.lock", written to a temp file, fsynced and renamed over the hive,
// so two processes writing one hive at once lose nothing. A damaged hive file is
// logged, read as empty and replaced by the next write.
//
// The store is its owner's alone: the root folder is made 0700 (an existing one of
// ours is tightened) and the hive and lock files 0600, so no other local user can
// read, change or lock them. The wait for a hive's lock has a limit (kRegLockWait):
// when another process holds it longer, the change is logged and fails with
// kRegWriteFault. Reads take no lock.
//
// Results are Windows status codes (kRegOk, kRegNotFound, kRegAccessDenied, ...).
// Thread-safe; the object holds no hive in memory between calls.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

enum class Hive { kLocalMachine, kCurrentUser };

enum class RegValueType { kString = 1, kMultiString = 7 };  // REG_SZ, REG_MULTI_SZ

inline constexpr long kRegOk = 0;            // ERROR_SUCCESS
inline constexpr long kRegNotFound = 2;      // ERROR_FILE_NOT_FOUND
inline constexpr long kRegAccessDenied = 5;  // ERROR_ACCESS_DENIED
inline constexpr long kRegInvalidData = 13;  // ERROR_INVALID_DATA
inline constexpr long kRegMoreData = 234;    // ERROR_MORE_DATA
inline constexpr long kRegWriteFault = 29;   // ERROR_WRITE_FAULT

// How long a change waits for another process to release the hive's lock.
inline constexpr std::chrono::milliseconds kRegLockWait{2000};

class RegistryStore {
 public:
  explicit RegistryStore(std::wstring rootFolder,
                         std::chrono::milliseconds lockWait = kRegLockWait);
  // root: /var/lib/<program>/registry for root, else
  // $XDG_STATE_HOME (or ~/.local/state)/<program>/registry (ProgramStateFolder).
  static std::wstring SystemRootFolder();

  const std::wstring& RootFolder() const { return root_; }

  long CreateKey(Hive hive, const std::wstring& keyPath);
  bool KeyExists(Hive hive, const std::wstring& keyPath);
  // Removes the key with its values and subkeys.
  long DeleteKey(Hive hive, const std::wstring& keyPath);

  // kRegNotFound when the key or the value is missing; kRegInvalidData when the
  // value has the other type.
  long ReadString(Hive hive, const std::wstring& keyPath, const std::wstring& name,
                  std::wstring* value);
  long ReadMultiString(Hive hive, const std::wstring& keyPath, const std::wstring& name,
                       std::vector<std::wstring>* values);
  // Writes create the key when it is missing.
  long WriteString(Hive hive, const std::wstring& keyPath, const std::wstring& name,
                   const std::wstring& value);
  long WriteMultiString(Hive hive, const std::wstring& keyPath, const std::wstring& name,
                        const std::vector<std::wstring>& values);
  long DeleteValue(Hive hive, const std::wstring& keyPath, const std::wstring& name);

  // Names as first written; empty when the key is missing.
  std::vector<std::wstring> ValueNames(Hive hive, const std::wstring& keyPath);
  std::vector<std::wstring> SubKeyNames(Hive hive, const std::wstring& keyPath);

 private:
  std::wstring root_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace platform
