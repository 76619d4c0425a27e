// A registry hive file as the store reads it from disk, where it may be truncated or
// damaged: every read answers with a status, and a write afterwards must land and
// read back (a damaged hive is replaced), without losing the values it held.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "platform/registry_store.h"
#include "support/test_env.h"

namespace {

using platform::Hive;
using platform::RegistryStore;

const wchar_t kKey[] = L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora";

// The value the target writes, in any case (names compare case-insensitively).
bool IsMark(const std::wstring& name) {
  std::wstring upper = name;
  for (wchar_t& c : upper) c = (c >= L'a' && c <= L'z') ? c - L'a' + L'A' : c;
  return upper == L"FUZZMARK";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing_support::TempDir* root = new testing_support::TempDir;
  {
    std::ofstream hive(root->path() + "/HKLM.json", std::ios::binary | std::ios::trunc);
    hive.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  RegistryStore store(root->wpath());
  std::wstring text;
  std::vector<std::wstring> list;
  long read = store.ReadString(Hive::kLocalMachine, kKey, L"DisplayName", &text);
  FUZZ_CHECK(read == platform::kRegOk || read == platform::kRegNotFound ||
             read == platform::kRegInvalidData);
  store.ReadMultiString(Hive::kLocalMachine, kKey, L"Paths", &list);
  std::vector<std::wstring> names = store.ValueNames(Hive::kLocalMachine, kKey);
  store.SubKeyNames(Hive::kLocalMachine, L"SoftWare");

  std::vector<std::pair<std::wstring, std::wstring>> before;
  for (const std::wstring& name : names) {
    std::wstring value;
    if (store.ReadString(Hive::kLocalMachine, kKey, name, &value) == platform::kRegOk &&
        !IsMark(name)) {
      before.emplace_back(name, value);
    }
  }
  FUZZ_CHECK(store.WriteString(Hive::kLocalMachine, kKey, L"FuzzMark", L"1") == platform::kRegOk);
  FUZZ_CHECK(store.ReadString(Hive::kLocalMachine, kKey, L"fuzzmark", &text) == platform::kRegOk &&
             text == L"1");
  for (const auto& [name, value] : before) {
    std::wstring now;
    FUZZ_CHECK(store.ReadString(Hive::kLocalMachine, kKey, name, &now) == platform::kRegOk);
    FUZZ_CHECK(now == value);
  }
  return 0;
}
