// The JSON analytics record: the caller's facts (a small JSON object) arranged with
// the machine, session and time facts into the collector's fixed document of
// sections "common", "start" (only with "entry"), "actions" and "monitor" (only with
// "monitor_type"), plus "ts". Pure functions, except ProcessSessionId.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/windows_version.h"

namespace telemetry {

struct SoftDataFacts {
  std::string mac;        // 12 hex digits or empty
  std::string sessionId;  // ProcessSessionId()
  std::string osVersion;  // the OS description
  int64_t timestampMs = 0;
};

// Standard Base64 with padding.
std::string Base64(const std::string& bytes);

// The input object; an empty object when the text is null, does not parse (comments
// are allowed, nesting is bounded) or is not an object.
Json::Value ParseSoftDataInput(const char* jsonText);

Json::Value BuildSoftDataDocument(const Json::Value& input, const SoftDataFacts& facts);

// The styled rendering: tab indentation, members in key order, a final line break.
std::string RenderSoftDataDocument(const Json::Value& document);

// The session id of this process: made on the first call (32 hex digits, the third
// group in lower case) and kept; empty, and tried again next time, when no GUID can
// be made. Thread-safe: concurrent first calls agree on one id.
std::string ProcessSessionId();

// The Windows name of the version record, with " x64" or " x32" for the processor;
// "unknown OperatingSystem." for versions not in the table or failed queries.
std::string WindowsOsDescription(const platform::WindowsVersionRecord& version);

// Local wall time read as seconds since 1970 with daylight-saving time taken as not
// in effect, times 1000, plus the milliseconds.
int64_t LocalTimestampMs(const platform::LocalTime& now);

}  // namespace telemetry
