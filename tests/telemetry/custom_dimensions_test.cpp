/*
 * Checks the texts that carry the eight custom dimensions, as "&cdN=" for UA and "&ep.cdN=" for
 * GA4, along with the split of the UI language name and the two encoders. Tests start from one
 * sample, change a field and look at the text built from it. The builders leave spaces and other
 * characters as they are; escaping is the separate work of the encoders.
 */
#include "telemetry/custom_dimensions.h"

#include <gtest/gtest.h>

#include "telemetry/url_encoding.h"

namespace {

using telemetry::DimensionValues;

DimensionValues Sample() {
  DimensionValues values;
  values.installerVersion = "1.0.3.159";
  values.osText = "Debian GNU/Linux 12 (bookworm) 64bit";
  values.uiLanguage = "English";
  values.uiCountry = "United States";
  // Site 10 has the channel name VM and is not a paid site, hence cd3=VM and cd2=SEO in the
  // expected texts.
  values.siteId = 10;
  values.softwareName = "Velmora Recorder";
  values.extraDownloadUrl = "";
  return values;
}

TEST(CustomDimensionsTest, BothFormsCarryTheEightValues) {
  // cd5 is the country and cd6 the language, the reverse of their order in the sample.
  telemetry::CustomDimensions dims = telemetry::BuildCustomDimensions(Sample());
  EXPECT_EQ(dims.ua,
            "&cd1=1.0.3.159&cd2=SEO&cd3=VM&cd4=Velmora Recorder&cd5=United States"
            "&cd6=English&cd7=Debian GNU/Linux 12 (bookworm) 64bit&cd8=1");
  EXPECT_EQ(dims.ga4,
            "&ep.cd1=1.0.3.159&ep.cd2=SEO&ep.cd3=VM&ep.cd4=Velmora Recorder"
            "&ep.cd5=United States&ep.cd6=English&ep.cd7=Debian GNU/Linux 12 (bookworm) 64bit"
            "&ep.cd8=1");
}

TEST(CustomDimensionsTest, PaidSitesAndSpecialDownloaders) {
  for (int site : {2, 8, 74, 84, 206, 305}) {
    DimensionValues values = Sample();
    values.siteId = site;
    // The closing "&" makes the search match the whole value, not just its beginning.
    EXPECT_NE(telemetry::BuildCustomDimensions(values).ua.find("&cd2=PPC&"), std::string::npos)
        << site;
  }
  for (int site : {0, 1, 10, 90, 3}) {
    DimensionValues values = Sample();
    values.siteId = site;
    EXPECT_NE(telemetry::BuildCustomDimensions(values).ua.find("&cd2=SEO&"), std::string::npos)
        << site;
  }
  DimensionValues special = Sample();
  special.isSpecialDownloader = true;
  telemetry::CustomDimensions dims = telemetry::BuildCustomDimensions(special);
  // 6 and 9 are the lengths of "&cd8=0" and "&ep.cd8=0", which end the two texts. The flag is
  // inverted: a special downloader gives 0, the plain sample 1.
  EXPECT_EQ(dims.ua.substr(dims.ua.size() - 6), "&cd8=0");
  EXPECT_EQ(dims.ga4.substr(dims.ga4.size() - 9), "&ep.cd8=0");
}

TEST(CustomDimensionsTest, Ga4ParameterTextNamesTheEventByItsAction) {
  // The action appears twice, as ep.qx_action and as the event name en. The product name is the
  // fixed "Downloader"; the software name appears only in cd4.
  std::string text =
      telemetry::BuildGa4ParameterText("G-TEST", Sample(), "Download", "3.Downloading...", "First");
  EXPECT_EQ(text,
            "&tid=G-TEST&ep.qx_productname=Downloader&ep.qx_productversion=1.0.3.159"
            "&ep.qx_category=Download&ep.qx_action=3.Downloading...&ep.qx_label=First"
            "&en=3.Downloading..." +
                telemetry::BuildCustomDimensions(Sample()).ga4);
}

TEST(CustomDimensionsTest, Ga4TextsAreCutAt4095Characters) {
  DimensionValues values = Sample();
  // The name alone is longer than the limit, so the cut falls inside cd4 and the GA4 text loses
  // cd5 to cd8.
  values.softwareName = std::string(5000, 'n');
  telemetry::CustomDimensions dims = telemetry::BuildCustomDimensions(values);
  EXPECT_EQ(dims.ga4.size(), telemetry::kMaxGa4Text);
  EXPECT_NE(dims.ua.find(values.softwareName + "&cd5="), std::string::npos)
      << "the UA form is not cut";
  // The limit holds for the finished text: the fields put before the dimensions count towards it
  // too.
  EXPECT_EQ(telemetry::BuildGa4ParameterText("G", values, "c", "a", "l").size(),
            telemetry::kMaxGa4Text);
}

TEST(CustomDimensionsTest, UiLanguageNameSplitsAtTheFirstUnderscore) {
  // Without an underscore both parts are "Unknown"; even "English" is not kept as the language.
  struct {
    const char* name;
    const char* language;
    const char* country;
  } cases[] = {{"English_United States", "English", "United States"},
               {"Chinese_Taiwan", "Chinese", "Taiwan"},
               {"Serbian_Latin_Serbia", "Serbian", "Latin_Serbia"},
               {"English", "Unknown", "Unknown"},
               {"", "Unknown", "Unknown"}};
  for (const auto& c : cases) {
    std::string language, country;
    telemetry::SplitUiLanguageName(c.name, &language, &country);
    EXPECT_EQ(language, c.language) << c.name;
    EXPECT_EQ(country, c.country) << c.name;
  }
}

TEST(UrlEncodingTest, Ga4KeepsParameterStructureAndEscapesInLowerCase) {
  EXPECT_EQ(telemetry::percentEncodeGa4("&ep.a=b c&x=ü*'()!~-_"), "&ep.a=b%20c&x=%c3%bc*'()!~-_");
  // "%" is escaped as well, so text that is already encoded would be encoded twice: "%20" would
  // become "%2520".
  EXPECT_EQ(telemetry::percentEncodeGa4("a/b?c#d%e+f"), "a%2fb%3fc%23d%25e%2bf");
  // Encoding works byte by byte, so 0xff, which is not valid UTF-8, still gets its escape. The
  // length keeps the leading zero byte in the string.
  EXPECT_EQ(telemetry::percentEncodeGa4(std::string("\0\x7f\xff", 3)), "%00%7f%ff");
}

TEST(UrlEncodingTest, FormEncodingUsesPlusAndUpperCase) {
  // Here "&" and "=" are escaped, so this encoder suits a single value, not a whole parameter
  // string. "*" is escaped too, unlike in the GA4 form.
  EXPECT_EQ(telemetry::formEncode("a b&c"), "a+b%26c");
  EXPECT_EQ(telemetry::formEncode("x=ü.~-_*"), "x%3D%C3%BC.~-_%2A");
}

}  // namespace
