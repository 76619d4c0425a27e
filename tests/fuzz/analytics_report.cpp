// The JSON facts a caller hands the analytics report: whatever the text holds, the
// report is one JSON object with its fixed sections, which the collector parses.
#include <json/json.h>

#include "fuzz/fuzz_support.h"
#include "telemetry/soft_data_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz::Text(data, size);
  Json::Value input = telemetry::ParseSoftDataInput(text.c_str());
  FUZZ_CHECK(input.isObject());
  telemetry::SoftDataFacts facts{"0a1b2c3d4e5f", "00112233445566778899aabbccddeeff",
                                 "Windows 10 x64", 1765800000000};
  std::string report =
      telemetry::RenderSoftDataDocument(telemetry::BuildSoftDataDocument(input, facts));

  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  // The report nests the input's "entry" two levels down; the input's own nesting is
  // bounded by the reader's default of 1000.
  builder["stackLimit"] = 1100;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  std::string errors;
  FUZZ_CHECK(reader->parse(report.data(), report.data() + report.size(), &parsed, &errors));
  FUZZ_CHECK(parsed.isObject() && parsed["common"].isObject() && parsed["actions"].isObject());
  FUZZ_CHECK(parsed["ts"].asInt64() == facts.timestampMs);
  FUZZ_CHECK(parsed["common"]["mac"].asString() == facts.mac);
  return 0;
}
