// The machine identity and the location of the report service (WebLog, part 2).
#include <vector>

#include "platform/code_page.h"
#include "platform/guid.h"
#include "telemetry/guid_text.h"
#include "telemetry/weblog.h"

namespace telemetry {
namespace {

// Leaves the value untouched when the entry cannot be read.
bool ReadIdentityValue(platform::RegistryStore& registry, const wchar_t* name, std::string* value) {
  std::wstring text;
  if (registry.ReadString(platform::Hive::kLocalMachine, kIdentityKey, name, &text) !=
      platform::kRegOk) {
    return false;
  }
  *value = platform::ToUtf8(text);
  return true;
}

// Keeps empty fields: "a,,b" gives "a", "" and "b", and an empty line gives one empty field.
std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t comma = line.find(',', start);
    // Without a further comma the length becomes huge, and substr cuts it to the rest of the line.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

// If the file cannot be fetched, the base in use stays. If it arrives but contains no "http", the
// configured default replaces whatever was resolved before.
void WebLog::ResolveServiceBase() {
  std::string answer;
  if (GetWithRetries(config_.baseAddressFileUrl, 3, &answer) != 0) return;
  serviceBase_ =
      !answer.empty() && answer.find("http") != std::string::npos ? answer : config_.userLogBase;
}

// An empty first answer ends the lookup at once. An answer without "success" is asked for again up
// to four times, so five requests at most. The location members change only when a complete line
// has come.
int WebLog::LookUpLocation() {
  std::string answer;
  HttpGetOnce(config_.geolocationUrl, &answer);
  if (answer.empty()) return -1;
  for (int retry = 0; retry < 4 && answer.find("success") == std::string::npos; ++retry) {
    // Cleared so that a failed retry is not judged by the previous answer.
    answer.clear();
    HttpGetOnce(config_.geolocationUrl, &answer);
  }
  if (answer.find("success") == std::string::npos) return -1;
  std::vector<std::string> fields = SplitCommas(answer);
  // Field 5 is read below, so six fields are the minimum. For "success,A,B,C,D,E,F" the country is
  // A, the city E and the address F.
  if (fields.size() < 6) return -1;
  country_ = fields[1];
  city_ = fields[5];
  publicIp_ = fields.back();
  return 0;
}

void WebLog::LookUpLocationIfUnknown() {
  if (publicIp_.empty() || country_.empty()) LookUpLocation();
}

void WebLog::CreateIdentity() {
  // A stored guid is kept, so a machine the service no longer knows gets a new user id but not a
  // new guid. If no guid can be made, the text stays empty and AddUserLog refuses its entries.
  if (machineGuid_.empty()) {
    platform::Guid guid = platform::NewGuid();
    if (!IsNilGuid(guid)) machineGuid_ = platform::GuidToString(guid);
  }
  LookUpLocationIfUnknown();
  userId_ = kNewUserId;
  // Without write rights the identity still serves this run.
  platform::RegistryStore& registry = env_.registry();
  registry.WriteString(platform::Hive::kLocalMachine, kIdentityKey, L"guid",
                       platform::FromUtf8(machineGuid_));
  registry.WriteString(platform::Hive::kLocalMachine, kIdentityKey, L"user_id",
                       platform::FromUtf8(userId_));
}

// Settles the service base first, because the stored guid is checked against it. A non-empty
// answer is the user id and is used with the stored guid; an empty one, or a missing registry
// value, leads to CreateIdentity. When the service cannot be reached, the stored values are not
// taken over, so a fresh object hands out empty texts and EnsureUserIdentity tries again.
int WebLog::GetUserIdentity(const char** machineGuid, const char** userId) {
  ResolveServiceBase();
  std::string storedGuid, storedUserId;
  bool haveGuid = ReadIdentityValue(env_.registry(), L"guid", &storedGuid);
  bool haveUserId = ReadIdentityValue(env_.registry(), L"user_id", &storedUserId);
  bool create = true;
  if (haveGuid && haveUserId) {
    std::string answer;
    if (GetWithRetries(serviceBase_ + "/QueryUser?guid=" + storedGuid, 3, &answer) != 0) {
      create = false;  // the service is unreachable: keep what the object had
    } else if (!answer.empty()) {
      machineGuid_ = storedGuid;
      userId_ = answer;
      create = false;
    }
  }
  if (create) {
    machineGuid_ = storedGuid;
    userId_ = storedUserId;
    CreateIdentity();
  }
  // The pointers refer to the object's own strings and hold only until the identity is next
  // changed.
  if (machineGuid) *machineGuid = machineGuid_.c_str();
  if (userId) *userId = userId_.c_str();
  return 0;
}

}  // namespace telemetry
