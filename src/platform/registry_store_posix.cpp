#include <errno.h>
#include <json/json.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/file_system.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/registry_store.h"

// A hive file holds the root key. A key is an object with optional "keys" (subkey name ->
// key) and "values" (value name -> string for REG_SZ, array of strings for REG_MULTI_SZ).
// Names are stored as first written and matched case-insensitively.

namespace platform {
namespace {

const char* HiveName(Hive hive) { return hive == Hive::kLocalMachine ? "HKLM" : "HKCU"; }

std::wstring HivePath(const std::wstring& root, Hive hive) {
  return JoinPath(root, FromUtf8(std::string(HiveName(hive)) + ".json"));
}

// The lock has a file of its own, so saving the hive never replaces or rewrites the file that the
// lock is held on.
std::string LockPath(const std::wstring& root, Hive hive) {
  return ToNativePath(JoinPath(root, FromUtf8(std::string(HiveName(hive)) + ".lock")));
}

// Upper-cases like the registry's comparison does, under a fixed locale so that the
// same names match whatever the user's locale is.
std::wstring Fold(const std::wstring& name) {
  // Created once and kept for the life of the process. If it cannot be created, only a to z are
  // folded below, and "é" and "É" then count as different names.
  static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::wstring folded = name;
  for (wchar_t& c : folded) {
    if (unicode) {
      c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), unicode));
    } else if (c >= L'a' && c <= L'z') {
      c = static_cast<wchar_t>(c - L'a' + L'A');
    }
  }
  return folded;
}

std::vector<std::wstring> SplitKeyPath(const std::wstring& keyPath) {
  std::vector<std::wstring> parts;
  std::wstringstream stream(keyPath);
  std::wstring part;
  while (std::getline(stream, part, L'\\')) {
    // Empty parts are dropped, so "\Software\\App\" gives Software and App, and an empty path
    // gives no parts, which means the hive's root key.
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

long StatusFromErrno(int error, long otherwise) {
  return error == EACCES || error == EPERM || error == EROFS ? kRegAccessDenied : otherwise;
}

// The member of `object` whose name matches `name` case-insensitively.
std::optional<std::string> FindMember(const Json::Value& object, const std::wstring& name) {
  if (!object.isObject()) return std::nullopt;
  std::wstring folded = Fold(name);
  for (const std::string& member : object.getMemberNames()) {
    if (Fold(FromUtf8(member)) == folded) return member;
  }
  return std::nullopt;
}

bool IsValidData(const Json::Value& data) {
  if (data.isString()) return true;
  if (!data.isArray()) return false;
  return std::all_of(data.begin(), data.end(), [](const Json::Value& s) { return s.isString(); });
}

// Checks the key and, by recursion, its whole subtree, so one bad value anywhere rejects the hive.
// Absent and null members both pass, because a const lookup gives null for each.
bool IsValidKey(const Json::Value& key) {
  if (!key.isObject()) return false;
  const Json::Value& values = key["values"];
  const Json::Value& keys = key["keys"];
  if (!(values.isNull() || values.isObject()) || !(keys.isNull() || keys.isObject())) {
    return false;
  }
  return std::all_of(values.begin(), values.end(), IsValidData) &&
         std::all_of(keys.begin(), keys.end(), IsValidKey);
}

bool ParseHive(const std::string& text, Json::Value* root) {
  return ParseJsonText(Json::CharReaderBuilder(), text, root) && IsValidKey(*root);
}

// Reads a hive: a missing file is an empty hive; a damaged one is logged and read as
// empty. Only a hive we may not read is an error.
long LoadHive(const std::wstring& path, Json::Value* root) {
  *root = Json::Value(Json::objectValue);
  std::string native = ToNativePath(path);
  std::string text;
  if (!FileSystem(KnownFolders{}).ReadFile(path, &text)) {
    // ReadFile says only that it failed, so access() is asked why: ENOENT means there is no hive
    // yet. In the next check, errors other than permission ones fall back to kRegOk with an empty
    // hive.
    if (access(native.c_str(), F_OK) != 0 && errno == ENOENT) return kRegOk;
    if (access(native.c_str(), R_OK) != 0) return StatusFromErrno(errno, kRegOk);
  } else if (ParseHive(text, root)) {
    return kRegOk;
  }
  LOG(INFO) << " Registry hive damaged, read as empty: " << native;
  *root = Json::Value(Json::objectValue);
  return kRegOk;
}

// The hive's files are its owner's alone, whatever the umask.
long SaveHive(const std::wstring& root, const std::wstring& path, const Json::Value& hive) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, hive) + "\n";
  bool written = FileSystem(KnownFolders{}).WriteFileAtomic(path, [&text](FILE* out) {
    return fchmod(fileno(out), 0600) == 0 &&
           fwrite(text.data(), 1, text.size(), out) == text.size();
  });
  if (written) return kRegOk;
  std::string folder = ToNativePath(root);
  if (access(folder.c_str(), W_OK) != 0) return StatusFromErrno(errno, kRegWriteFault);
  return kRegWriteFault;
}

constexpr auto kLockPoll = std::chrono::milliseconds(5);

// An exclusive flock on the hive's lock file, held for one read-modify-write. The wait
// has a limit: a holder that never lets go (a stuck or hostile process) must not freeze
// the program. Polled, as flock itself has no time-out.
class HiveLock {
 public:
  HiveLock(const std::string& lockPath, std::chrono::milliseconds wait)
      : fd_(OpenPrivateFile(lockPath)) {
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        error_ = errno;
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        error_ = ETIMEDOUT;
        return;
      }
      std::this_thread::sleep_for(kLockPoll);
    }
  }
  ~HiveLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;

  // 0 when the lock is held, ETIMEDOUT when the wait ran out, else the errno of the failure.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Runs `change` on the hive under its lock; writes the hive back when `change` gives kRegOk.
long ModifyHive(const std::wstring& root, Hive hive, std::chrono::milliseconds lockWait,
                const std::function<long(Json::Value&)>& change) {
  int error = MakePrivateFolder(ToNativePath(root));
  if (error != 0) return StatusFromErrno(error, kRegWriteFault);
  std::string lockPath = LockPath(root, hive);
  HiveLock lock(lockPath, lockWait);
  if (lock.error() == ETIMEDOUT) {
    LOG(INFO) << " Registry lock " << lockPath << " still held by another process after waiting "
              << lockWait.count() << " ms, the registry access fails";
  }
  if (lock.error() != 0) return StatusFromErrno(lock.error(), kRegWriteFault);
  std::wstring path = HivePath(root, hive);
  Json::Value content;
  long status = LoadHive(path, &content);
  if (status == kRegOk) status = change(content);
  if (status == kRegOk) status = SaveHive(root, path, content);
  return status;
}

// The key reached by the first `depth` parts of a key path, or nullptr when it does not
// exist. `JsonValue` is Json::Value or const Json::Value; lookups add no members.
template <typename JsonValue>
JsonValue* FindKey(JsonValue& hive, const std::vector<std::wstring>& parts, size_t depth) {
  // With depth 0 this stays at the hive's root; for the parts Software, App a depth of 1 gives
  // Software, which is how DeleteKey reaches the parent.
  JsonValue* key = &hive;
  for (size_t i = 0; i < depth; ++i) {
    // Indexing a non-const Json::Value with a missing name would insert a null member, so isMember
    // is asked first.
    if (!key->isMember("keys")) return nullptr;
    JsonValue& subKeys = (*key)["keys"];
    std::optional<std::string> member = FindMember(subKeys, parts[i]);
    if (!member) return nullptr;
    key = &subKeys[*member];
  }
  return key;
}

template <typename JsonValue>
JsonValue* FindKey(JsonValue& hive, const std::wstring& keyPath) {
  std::vector<std::wstring> parts = SplitKeyPath(keyPath);
  return FindKey(hive, parts, parts.size());
}

// Walks the path and adds what is missing: "A\B" on an empty hive gives
// {"keys":{"A":{"keys":{"B":{}}}}}. Existing keys keep their spelling and content. The result
// refers into `hive`, so it must not outlive that tree.
Json::Value& CreateKeyIn(Json::Value& hive, const std::wstring& keyPath) {
  Json::Value* key = &hive;
  for (const std::wstring& part : SplitKeyPath(keyPath)) {
    Json::Value& subKeys = (*key)["keys"];
    std::optional<std::string> member = FindMember(subKeys, part);
    key = &subKeys[member ? *member : ToUtf8(part)];
    // Indexing adds a new member as null. It must become an object, because IsValidKey rejects a
    // null key and the next load would then read the whole hive as empty.
    if (key->isNull()) *key = Json::Value(Json::objectValue);
  }
  return *key;
}

// Replaces the data of a value that matches under folding, whatever its former type, and keeps its
// first spelling.
void SetValue(Json::Value& key, const std::wstring& name, Json::Value data) {
  Json::Value& values = key["values"];
  std::optional<std::string> member = FindMember(values, name);
  values[member ? *member : ToUtf8(name)] = std::move(data);
}

// Reads the value `name` of `keyPath` into `data`.
long ReadValue(const std::wstring& root, Hive hive, const std::wstring& keyPath,
               const std::wstring& name, Json::Value* data) {
  Json::Value content;
  long status = LoadHive(HivePath(root, hive), &content);
  if (status != kRegOk) return status;
  const Json::Value* key = FindKey(content, keyPath);
  if (!key) return kRegNotFound;
  const Json::Value& values = (*key)["values"];
  std::optional<std::string> member = FindMember(values, name);
  if (!member) return kRegNotFound;
  *data = values[*member];
  return kRegOk;
}

// An unreadable hive and a missing key both give an empty list, the same as a key with no such
// members.
std::vector<std::wstring> MemberNames(const std::wstring& root, Hive hive,
                                      const std::wstring& keyPath, const char* field) {
  Json::Value content;
  std::vector<std::wstring> names;
  if (LoadHive(HivePath(root, hive), &content) != kRegOk) return names;
  const Json::Value* key = FindKey(content, keyPath);
  if (!key) return names;
  for (const std::string& member : (*key)[field].getMemberNames()) {
    names.push_back(FromUtf8(member));
  }
  // Sorted by folded name, so "alpha" comes before "Zeta", which plain code order would reverse.
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return Fold(a) < Fold(b); });
  return names;
}

}  // namespace

RegistryStore::RegistryStore(std::wstring rootFolder, std::chrono::milliseconds lockWait)
    : root_(std::move(rootFolder)), lockWait_(lockWait) {}

std::wstring RegistryStore::SystemRootFolder() {
  return JoinPath(ProgramStateFolder(), L"registry");
}

long RegistryStore::CreateKey(Hive hive, const std::wstring& keyPath) {
  return ModifyHive(root_, hive, lockWait_, [&](Json::Value& content) {
    CreateKeyIn(content, keyPath);
    return kRegOk;
  });
}

// An empty path names the root, which exists even when the hive has no file yet; an unreadable
// hive gives false.
bool RegistryStore::KeyExists(Hive hive, const std::wstring& keyPath) {
  Json::Value content;
  return LoadHive(HivePath(root_, hive), &content) == kRegOk && FindKey(content, keyPath);
}

long RegistryStore::DeleteKey(Hive hive, const std::wstring& keyPath) {
  std::vector<std::wstring> parts = SplitKeyPath(keyPath);
  if (parts.empty()) return kRegAccessDenied;  // a hive's root cannot be deleted
  return ModifyHive(root_, hive, lockWait_, [&](Json::Value& content) {
    Json::Value* parent = FindKey(content, parts, parts.size() - 1);
    if (!parent || !parent->isMember("keys")) return kRegNotFound;
    Json::Value& subKeys = (*parent)["keys"];
    std::optional<std::string> member = FindMember(subKeys, parts.back());
    if (!member) return kRegNotFound;
    subKeys.removeMember(*member);
    return kRegOk;
  });
}

long RegistryStore::ReadString(Hive hive, const std::wstring& keyPath, const std::wstring& name,
                               std::wstring* value) {
  Json::Value data;
  long status = ReadValue(root_, hive, keyPath, name, &data);
  if (status != kRegOk) return status;
  // A REG_MULTI_SZ value is refused, not joined, and `value` stays untouched.
  if (!data.isString()) return kRegInvalidData;
  *value = FromUtf8(data.asString());
  return kRegOk;
}

long RegistryStore::ReadMultiString(Hive hive, const std::wstring& keyPath,
                                    const std::wstring& name, std::vector<std::wstring>* values) {
  Json::Value data;
  long status = ReadValue(root_, hive, keyPath, name, &data);
  if (status != kRegOk) return status;
  if (!data.isArray()) return kRegInvalidData;
  // Cleared only after the checks, so a failed read leaves the caller's list as it was.
  values->clear();
  for (const Json::Value& item : data) values->push_back(FromUtf8(item.asString()));
  return kRegOk;
}

long RegistryStore::WriteString(Hive hive, const std::wstring& keyPath, const std::wstring& name,
                                const std::wstring& value) {
  return ModifyHive(root_, hive, lockWait_, [&](Json::Value& content) {
    SetValue(CreateKeyIn(content, keyPath), name, Json::Value(ToUtf8(value)));
    return kRegOk;
  });
}

long RegistryStore::WriteMultiString(Hive hive, const std::wstring& keyPath,
                                     const std::wstring& name,
                                     const std::vector<std::wstring>& values) {
  Json::Value data(Json::arrayValue);
  for (const std::wstring& item : values) data.append(ToUtf8(item));
  return ModifyHive(root_, hive, lockWait_, [&](Json::Value& content) {
    SetValue(CreateKeyIn(content, keyPath), name, data);
    return kRegOk;
  });
}

long RegistryStore::DeleteValue(Hive hive, const std::wstring& keyPath, const std::wstring& name) {
  return ModifyHive(root_, hive, lockWait_, [&](Json::Value& content) {
    Json::Value* key = FindKey(content, keyPath);
    if (!key || !key->isMember("values")) return kRegNotFound;
    Json::Value& values = (*key)["values"];
    std::optional<std::string> member = FindMember(values, name);
    if (!member) return kRegNotFound;
    values.removeMember(*member);
    return kRegOk;
  });
}

std::vector<std::wstring> RegistryStore::ValueNames(Hive hive, const std::wstring& keyPath) {
  return MemberNames(root_, hive, keyPath, "values");
}

std::vector<std::wstring> RegistryStore::SubKeyNames(Hive hive, const std::wstring& keyPath) {
  return MemberNames(root_, hive, keyPath, "keys");
}

}  // namespace platform
