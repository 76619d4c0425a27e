#include "support/test_env.h"

#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/paths.h"
#include "support/fixture_product.h"

namespace testing_support {

void FakeServiceControl::Script(const std::wstring& name,
                                std::vector<platform::ServiceState> states, uint32_t waitHintMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  services_[name] = Service{std::move(states), 0, waitHintMs};
}

std::vector<std::wstring> FakeServiceControl::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

platform::ServiceStatus FakeServiceControl::QueryStatus(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(L"status " + name);
  auto found = services_.find(name);
  if (found == services_.end() || found->second.states.empty()) {
    return {platform::ServiceState::kNotFound, 0};
  }
  Service& service = found->second;
  platform::ServiceState state = service.states[service.next];
  // The position stops at the last state, which then repeats: a script of two states answers
  // first, second, second and so on.
  if (service.next + 1 < service.states.size()) ++service.next;
  return {state, service.waitHintMs};
}

bool FakeServiceControl::RequestStop(const std::wstring& name) {
  std::function<void()> hook;
  bool accepted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(L"stop " + name);
    hook = onStop_;
    accepted = !refuseStops_ && services_.count(name) != 0;
  }
  // The hook runs after the lock is released, so it may call Script() or calls() on this object;
  // inside the lock that would deadlock. The answer was settled before, so a hook cannot change
  // it.
  if (hook) hook();
  return accepted;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dltest-XXXXXX").string();
  // mkdtemp fills in the X's in place, so it needs a writable buffer. On failure the path stays
  // empty and the destructor removes nothing.
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::wstring TempDir::wpath() const { return platform::FromNativePath(path_); }

platform::EnvParts TempRootParts(const TempDir& root) {
  auto under = [&root](const std::string& relative) {
    return platform::FromNativePath(root.path() + "/" + relative);
  };
  platform::KnownFolders folders;
  folders.programFiles = under("opt");
  folders.userTemp = under("tmp");
  folders.desktop = under("Desktop");
  folders.executablePath = under("bin/velmora-downloader");
  folders.userCache = under("cache");
  std::filesystem::create_directories(root.path() + "/bin");
  platform::EnvParts parts = platform::Env::SystemParts();
  parts.files = std::make_unique<platform::FileSystem>(folders);
  parts.registry = std::make_unique<platform::RegistryStore>(under("registry"));
  parts.services = std::make_unique<FakeServiceControl>();
  parts.resources = FixtureProductResources();
  return parts;
}

TestEnv::TestEnv() {
  auto os = std::make_unique<FakeOsInfo>();
  os->record.sysname = "Linux";
  os->record.release = "6.1.0-test";
  os->record.machine = "x86_64";
  os->record.prettyName = "Debian GNU/Linux 12 (bookworm)";
  os->record.id = "debian";
  os->record.versionId = "12";
  // The raw pointer is taken before ownership moves into the parts, so os() can still reach the
  // fake.
  os_ = os.get();

  platform::EnvParts parts = TempRootParts(root_);
  parts.os = std::move(os);
  env_ = std::make_unique<platform::Env>(std::move(parts));
}

std::wstring TestEnv::RootPath(const std::string& relative) const {
  return platform::FromNativePath(root_.path() + "/" + relative);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string SourceDir() { return DL_SOURCE_DIR; }
std::string BinaryDir() { return DL_BINARY_DIR; }

std::string ProductAnswer(const std::string& field) {
  std::ifstream in(ProductFact("dir") + "/vendor-sim.json");
  Json::Value data;
  if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &data, nullptr)) return {};
  const Json::Value& value = data["downloaders"][ProductFact("downloader_id")][field];
  return value.isString() ? value.asString() : std::string();
}

std::string ProductFact(const std::string& key) {
  // Read once: the installer-process tests ask while they poll.
  static const std::map<std::string, std::string> facts = [] {
    std::map<std::string, std::string> read;
    std::ifstream file(BinaryDir() + "/product.env");
    for (std::string line; std::getline(file, line);) {
      size_t equals = line.find('=');
      if (equals != std::string::npos) read[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return read;
  }();
  auto found = facts.find(key);
  return found == facts.end() ? std::string() : found->second;
}

}  // namespace testing_support
