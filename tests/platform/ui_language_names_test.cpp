/*
 * Checks the table that turns a 16-bit language identifier into a name of the form
 * language_region, first over the whole range and then behind LangIdFromLocale. An identifier
 * outside the table yields its own number twice in hexadecimal. UnlistedForm builds that text
 * separately, which lets the tests tell listed identifiers from the rest.
 */
#include "platform/ui_language_names.h"

#include <gtest/gtest.h>

#include "platform/os_info.h"

namespace platform {
namespace {

// Pads to four lower-case digits, so 0x417 gives 0x0417_0x0417, 13 characters in a buffer of 32.
std::string UnlistedForm(unsigned id) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%.4x_0x%.4x", id, id);
  return text;
}

TEST(UiLanguageName, NamesExactlyTheListedIdentifiers) {
  int listed = 0;
  // The counter is wider than 16 bits on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (unsigned id = 0; id <= 0xFFFF; ++id) {
    std::string name = UiLanguageName(static_cast<uint16_t>(id));
    if (name == UnlistedForm(id)) continue;
    ++listed;
    EXPECT_NE(name.find('_'), std::string::npos) << std::hex << id << " " << name;
  }
  EXPECT_EQ(listed, 141 + 2);  // the table and the two special identifiers
}

TEST(UiLanguageName, SpecialListedAndUnlistedIdentifiers) {
  // The question mark in Bokm?l is part of the expected text, not a wildcard.
  const std::pair<uint16_t, const char*> cases[] = {
      {0x0000, "Neutral_Neutral"},
      {0x0400, "Default_Default"},
      {0x0401, "Arabic_Saudi Arabia"},
      {0x0409, "English_United States"},
      {0x040a, "Spanish_Spain (Traditional sort)"},
      {0x0c0a, "Spanish_Spain (International sort)"},
      {0x0414, "Norwegian_Norway (Bokm?l)"},
      {0x043f, "Kazakh_Kazakstan"},
      {0x042f, "Macedonian (FYROM)_Macedonian (FYROM)"},
      {0x3801, "Arabic_U.A.E."},
      {0x500a, "Spanish_Puerto Rico"},
      {0x0c3b, "0x0c3b_0x0c3b"},
      {0x0417, "0x0417_0x0417"},
      {0xffff, "0xffff_0xffff"},
      {0x0001, "0x0001_0x0001"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(UiLanguageName(id), name) << std::hex << id;
}

// The locale table of the platform and this name table must agree: every locale the
// platform maps gives a listed name, never the unlisted form.
TEST(UiLanguageName, LocalesMapToListedNames) {
  // The cases cover a character set suffix, a script modifier, a language without a country and an
  // unknown locale, which maps to the neutral name. Spain has two sort orders in the table, and
  // es_ES must pick the international one, 0x0c0a, not 0x040a.
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English_United States"},
      {"es_ES.UTF-8", "Spanish_Spain (International sort)"},
      {"zh_TW.UTF-8", "Chinese_Taiwan"},
      {"zh_CN.GB18030", "Chinese_PRC"},
      {"pt_BR", "Portuguese_Brazil"},
      {"nb_NO.UTF-8", "Norwegian_Norway (Bokm?l)"},
      {"sr_RS@latin", "Serbian_Serbia (Latin)"},
      {"de_AT.UTF-8", "German_Austria"},
      {"kk_KZ", "Kazakh_Kazakstan"},
      {"ja", "Japanese_Japan"},
      {"xx_XX", "Neutral_Neutral"},
  };
  for (const auto& [locale, name] : cases) {
    EXPECT_EQ(UiLanguageName(platform::LangIdFromLocale(locale)), name) << locale;
  }
  for (const char* locale :
       {"ar_AE", "fr_MC", "es_PR", "en_PH", "uz@cyrillic", "az@cyrillic", "dv_MV", "kok_IN",
        "syr_SY", "mn_MN", "ms_BN", "ur_IN", "sv_FI", "it_CH", "nl_BE", "zh_MO"}) {
    uint16_t id = platform::LangIdFromLocale(locale);
    EXPECT_NE(UiLanguageName(id), UnlistedForm(id)) << locale;
  }
}

}  // namespace
}  // namespace platform
