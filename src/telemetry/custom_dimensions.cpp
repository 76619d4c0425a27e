/*
 * Assembles the query text of analytics hits in two spellings, "&cdN=" and "&ep.cdN=", from one
 * set of values. BuildGa4ParameterText puts its own fields in front of the second spelling. The
 * GA4 texts are held to kMaxGa4Text bytes by cutting off the end.
 */
#include "telemetry/custom_dimensions.h"

#include "telemetry/channel_name.h"

namespace telemetry {
namespace {

bool IsPaidChannel(int siteId) {
  switch (siteId) {
    case 2:
    case 8:
    case 74:
    case 84:
    case 206:
    case 305:
      return true;
    default:
      return false;
  }
}

std::string Cut(std::string text) {
  if (text.size() > kMaxGa4Text) text.resize(kMaxGa4Text);
  return text;
}

}  // namespace

CustomDimensions BuildCustomDimensions(const DimensionValues& values) {
  // Position fixes the dimension number: index 0 is sent as cd1, so softwareName at index 3
  // becomes "&cd4=" and "&ep.cd4=". Inserting or reordering entries would change what the numbers
  // mean.
  const std::string dimensions[7] = {
      values.installerVersion,
      IsPaidChannel(values.siteId) ? "PPC" : "SEO",
      FuntionImpl::getChannelName(values.siteId, values.extraDownloadUrl),
      values.softwareName,
      values.uiCountry,
      values.uiLanguage,
      values.osText,
  };
  // The sense is reversed: a special downloader sends "0", any other "1".
  const char* cd8 = values.isSpecialDownloader ? "0" : "1";
  CustomDimensions result;
  for (int i = 0; i < 7; ++i) {
    std::string number = std::to_string(i + 1);
    result.ua += "&cd" + number + "=" + dimensions[i];
    result.ga4 += "&ep.cd" + number + "=" + dimensions[i];
  }
  result.ua += std::string("&cd8=") + cd8;
  // Only the GA4 text is cut; `ua` keeps its full length.
  result.ga4 = Cut(result.ga4 + "&ep.cd8=" + cd8);
  return result;
}

std::string BuildGa4ParameterText(const std::string& measurementId, const DimensionValues& values,
                                  const std::string& category, const std::string& action,
                                  const std::string& label) {
  std::string text =
      "&tid=" + measurementId +
      "&ep.qx_productname=Downloader&ep.qx_productversion=" + values.installerVersion +
      "&ep.qx_category=" + category + "&ep.qx_action=" + action + "&ep.qx_label=" + label +
      "&en=" + action + BuildCustomDimensions(values).ga4;
  // The dimensions were already cut on their own, but the fields in front add length, so the whole
  // is cut again. The dimensions stand last and are therefore lost first.
  return Cut(std::move(text));
}

void SplitUiLanguageName(const std::string& name, std::string* language, std::string* country) {
  // Splits at the first underscore only: "Chinese_Hong_Kong" gives "Chinese" and "Hong_Kong". A
  // name without one, even a non-empty one, gives "Unknown" for both.
  size_t underscore = name.find('_');
  if (underscore == std::string::npos) {
    *language = "Unknown";
    *country = "Unknown";
    return;
  }
  *language = name.substr(0, underscore);
  *country = name.substr(underscore + 1);
}

}  // namespace telemetry
