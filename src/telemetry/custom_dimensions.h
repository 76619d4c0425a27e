// The texts every analytics hit of the event tracking carries: the eight custom
// dimensions (installer, product and machine) in their Universal Analytics and GA4
// forms, and the GA4 parameter text of one event. Pure functions.
#pragma once

#include <cstddef>
#include <string>

namespace telemetry {

// GA4 texts are cut to this many characters.
inline constexpr size_t kMaxGa4Text = 4095;

// What the dimensions are computed from, at send time.
struct DimensionValues {
  std::string installerVersion;  // cd1
  std::string osText;            // cd7
  std::string uiLanguage;        // cd6
  std::string uiCountry;         // cd5
  int siteId = 0;                // cd2 and, with extraDownloadUrl, cd3
  std::string softwareName;      // cd4
  std::string extraDownloadUrl;
  bool isSpecialDownloader = false;  // cd8: 0 when set, else 1
};

struct CustomDimensions {
  std::string ua;   // "&cd1=...&cd8=1", values unescaped
  std::string ga4;  // "&ep.cd1=...&ep.cd8=1", at most kMaxGa4Text characters
};

CustomDimensions BuildCustomDimensions(const DimensionValues& values);

// "&tid=<id>&ep.qx_productname=Downloader&...&en=<action>" followed by the GA4
// dimensions; at most kMaxGa4Text characters.
std::string BuildGa4ParameterText(const std::string& measurementId, const DimensionValues& values,
                                  const std::string& category, const std::string& action,
                                  const std::string& label);

// Splits a UI-language name such as "English_United States" at its first '_' into
// language and country; a name without '_' gives "Unknown" for both.
void SplitUiLanguageName(const std::string& name, std::string* language, std::string* country);

}  // namespace telemetry
