/*
 * Builds the analytics record in three steps: ParseSoftDataInput reads the caller's flat JSON
 * object, BuildSoftDataDocument regroups its members and the given facts into nested sections, and
 * RenderSoftDataDocument turns the result into text. Input values keep the type the caller gave
 * them. The session id, the Windows name and the timestamp come from separate functions and enter
 * the document through SoftDataFacts. The session id is the only state kept between calls, behind
 * its own mutex.
 */
#include "telemetry/soft_data_report.h"

#include <openssl/evp.h>

#include <ctime>
#include <memory>

#include "platform/guid.h"
#include "platform/json_text.h"
#include "platform/mutex.h"
#include "telemetry/guid_text.h"

namespace telemetry {
namespace {

// Copies `from` with its own type, or sets `fallback` when the input lacks it.
void Take(const Json::Value& input, const char* from, Json::Value& out, const char* to,
          const Json::Value& fallback) {
  // The fallback covers absence only: a member present with the value null is copied as null.
  out[to] = input.isMember(from) ? input[from] : fallback;
}

Json::Value BuildCommon(const Json::Value& in, const SoftDataFacts& facts) {
  const Json::Value zero(0), empty("");
  Json::Value common(Json::objectValue);
  // Encodes the hex digits as text, not the bytes they stand for, so 12 digits give 16 characters.
  common["uid"] = facts.mac.empty() ? std::string() : Base64(facts.mac);
  common["session_id"] = facts.sessionId;
  Take(in, "pid", common, "pid", zero);
  Take(in, "brand", common, "brand", empty);
  Take(in, "model", common, "model", empty);
  Take(in, "channel", common, "channel", empty);
  Take(in, "is_new", common, "is_new", zero);
  common["mac"] = facts.mac;
  common["os"] = "Win";
  common["os_version"] = facts.osVersion;
  for (const char* name : {"product", "product_version", "email", "phone"}) {
    Take(in, name, common, name, empty);
  }
  return common;
}

Json::Value BuildMonitor(const Json::Value& in) {
  const Json::Value zero(0), zero64(Json::Int64(0)), empty("");
  Json::Value ext(Json::objectValue);
  // "monitor_main_pid" becomes "parent_pid" and "monitor_sub_pid" becomes "pid" under param.ext,
  // apart from the "pid" in the common section.
  Take(in, "monitor_main_pid", ext, "parent_pid", zero);
  Take(in, "monitor_sub_pid", ext, "pid", zero);
  Take(in, "monitor_ext1", ext, "ext_others", empty);
  Json::Value param(Json::objectValue);
  Take(in, "monitor_start_time", param, "start_time", zero64);
  Take(in, "monitor_error_time", param, "error_time", zero64);
  Take(in, "monitor_line_id", param, "line_id", zero);
  Take(in, "monitor_error_code", param, "error_code", empty);
  Take(in, "monitor_total_memory", param, "total_memory", empty);
  Take(in, "monitor_remain_memory", param, "remain_memory", empty);
  param["ext"] = ext;
  Take(in, "monitor_user_ext", param, "user_ext", empty);
  Json::Value monitor(Json::objectValue);
  // Needs no fallback, because BuildSoftDataDocument calls this function only when the member
  // exists.
  monitor["monitor_type"] = in["monitor_type"];
  Take(in, "monitor_guid", monitor, "guid", empty);
  monitor["param"] = param;
  return monitor;
}

std::string WindowsName(const platform::WindowsVersionRecord& v) {
  const bool workstation = v.productType == platform::WindowsProductType::kWorkstation;
  // Folds the version into one number: 6.3 gives 603 and 10.0 gives 1000. Numbers without a case
  // go on to WindowsNtName.
  switch (v.kernelMajor * 100 + v.kernelMinor) {
    case 400:
      return v.platform == platform::WindowsPlatform::kNt ? "Microsoft Windows NT 4.0"
                                                          : "Microsoft Windows 95";
    case 410:
      return "Microsoft Windows 98";
    case 490:
      return "Microsoft Windows Me";
    case 603:
      return workstation ? "Windows 8.1" : "Windows Server 2012 R2";
    case 1000:
      if (!workstation) return "Windows Server 2016 Technical Preview";
      // Windows 11 still reports kernel 10.0, so the build decides: 19045 is Windows 10, 22000 and
      // above Windows 11.
      return v.build >= 22000 ? "Windows 11" : "Windows 10";
    default: {
      std::string name = platform::WindowsNtName(v.kernelMajor, v.kernelMinor, v);
      return name.empty() ? "unknown OperatingSystem." : name;
    }
  }
}

}  // namespace

std::string Base64(const std::string& bytes) {
  // EVP_EncodeBlock writes four characters for each started group of three bytes and then a zero
  // byte, hence the + 1. For 12 bytes that makes 17, and the resize to the returned 16 drops the
  // zero.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(written);
  return out;
}

Json::Value ParseSoftDataInput(const char* jsonText) {
  Json::Value input;
  if (!jsonText) return Json::Value(Json::objectValue);
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  // Comments would be written back out and break the report's JSON.
  builder["collectComments"] = false;
  // An array or a bare number parses well but has no members, and jsoncpp's isMember must not be
  // called on it, so it is treated like a parse failure.
  if (!platform::ParseJsonText(builder, jsonText, &input) || !input.isObject()) {
    return Json::Value(Json::objectValue);
  }
  return input;
}

Json::Value BuildSoftDataDocument(const Json::Value& input, const SoftDataFacts& facts) {
  const Json::Value empty("");
  Json::Value document(Json::objectValue);
  document["common"] = BuildCommon(input, facts);
  // operator[] creates "start" on first use, so without "entry" the section is absent rather than
  // empty.
  if (input.isMember("entry")) document["start"]["entry"] = input["entry"];
  Json::Value& actions = document["actions"] = Json::Value(Json::objectValue);
  for (const char* name : {"event_label", "event_type", "event_category", "event_action"}) {
    Take(input, name, actions, name, empty);
  }
  if (input.isMember("monitor_type")) document["monitor"] = BuildMonitor(input);
  document["ts"] = Json::Int64(facts.timestampMs);
  return document;
}

std::string RenderSoftDataDocument(const Json::Value& document) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, document) + "\n";
}

std::string ProcessSessionId() {
  struct SessionId {
    platform::Mutex mutex;
    std::string text GUARDED_BY(mutex);
  };
  // Never deleted, so threads still running while the process destroys its statics can go on using
  // the mutex and the text.
  static SessionId* sessionId = new SessionId;
  // Held while the GUID is made: a second caller waits here and then finds the stored text instead
  // of making another id.
  platform::MutexLock lock(&sessionId->mutex);
  if (!sessionId->text.empty()) return sessionId->text;
  platform::Guid guid = platform::NewGuid();
  if (IsNilGuid(guid)) return {};
  sessionId->text = CompactGuidText(guid);
  return sessionId->text;
}

std::string WindowsOsDescription(const platform::WindowsVersionRecord& version) {
  std::string name = version.kernelKnown && version.reportedKnown ? WindowsName(version)
                                                                  : "unknown OperatingSystem.";
  return name + (version.x64Processor ? " x64" : " x32");
}

int64_t LocalTimestampMs(const platform::LocalTime& now) {
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  parts.tm_year = now.year - 1900;
  parts.tm_mon = now.month - 1;
  parts.tm_mday = now.day;
  parts.tm_hour = now.hour;
  parts.tm_min = now.minute;
  parts.tm_sec = now.second;
  // With 0 instead of -1, mktime does not look up whether daylight saving applies: 12:00 on a
  // summer day counts as 12:00 standard time, usually one hour later than with the lookup.
  parts.tm_isdst = 0;
  // The cast precedes the multiplication so that the product is computed in 64 bits even where
  // time_t is narrower.
  return static_cast<int64_t>(std::mktime(&parts)) * 1000 + now.millisecond;
}

}  // namespace telemetry
