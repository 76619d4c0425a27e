/*
 * Checks how locale names become Windows language ids, which environment variable decides the
 * interface language, and how os-release text and the running system fill an OsRecord. The lookup
 * gives 0 for a name it does not know; UiLanguageId turns that case into 0x0409, so its callers
 * get a usable id.
 */
#include "platform/os_info.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace {

using platform::LangIdFromLocale;

// An id holds the language in its low ten bits and the sublanguage above them: de_AT is 0x0c07,
// language 7 with sublanguage 3, and de_DE is 0x0407, the same language with sublanguage 1.
TEST(OsInfoTest, LocaleNamesMapToWindowsLanguageIds) {
  struct Case {
    const char* locale;
    uint16_t id;
  } cases[] = {
      // clang-format off
      {"en_US.UTF-8", 0x0409},    {"de_DE.UTF-8", 0x0407},   {"de_AT", 0x0c07},
      {"de_CH.utf8", 0x0807},     {"pt_BR", 0x0416},         {"pt_PT", 0x0816},
      {"zh_CN.GB18030", 0x0804},  {"zh_TW", 0x0404},         {"zh_HK.UTF-8", 0x0c04},
      {"ja_JP.eucJP", 0x0411},    {"es_ES", 0x0c0a},         {"es_MX", 0x080a},
      {"es_PR", 0x500a},          {"ar_AE", 0x3801},         {"en_ZW", 0x3009},
      {"fr_CA", 0x0c0c},          {"nb_NO", 0x0414},         {"nn_NO", 0x0814},
      {"ms_MY", 0x043e},          {"kok_IN", 0x0457},        {"dv_MV", 0x0465},
      {"sv_FI", 0x081d},          {"it_CH", 0x0810},         {"ur_IN", 0x0820},
      // modifiers: a script decides, anything else is ignored
      {"sr_RS@latin", 0x081a},    {"sr_RS", 0x0c1a},         {"sr_ME@latin", 0x081a},
      {"uz_UZ.UTF-8@cyrillic", 0x0843}, {"uz_UZ", 0x0443},   {"zh_TW@euro", 0x0404},
      {"ca_ES@valencia", 0x0403}, {"de_DE@euro", 0x0407},
      // case and the codeset do not matter
      {"EN_gb.ISO-8859-1", 0x0809},
      // a territory the table lacks falls back to the language
      {"de_BE", 0x0407},          {"en_IN", 0x0409},         {"es_US", 0x0c0a},
      {"fr", 0x040c},             {"ru", 0x0419},
      // unknown or not a language
      {"xx_YY", 0},               {"tlh", 0},                {"C", 0},
      {"C.UTF-8", 0},             {"POSIX", 0},              {"", 0},
      {"_US", 0},                 {"@latin", 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LangIdFromLocale(c.locale), c.id) << c.locale;
  }
}

// The first variable that is set and not empty decides alone. An empty LC_ALL passes on to
// LC_MESSAGES, but LC_ALL=POSIX gives 0x0409 even though LANG names German.
TEST(OsInfoTest, UiLanguageComesFromLcAllThenLcMessagesThenLang) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    uint16_t id;
  } cases[] = {
      {"ja_JP.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", 0x0411},
      {"", "de_DE.UTF-8", "fr_FR.UTF-8", 0x0407},
      {nullptr, nullptr, "fr_FR.UTF-8", 0x040c},
      {nullptr, nullptr, "C.UTF-8", 0x0409},
      {"POSIX", nullptr, "de_DE", 0x0409},
      {nullptr, nullptr, "xx_YY", 0x0409},
      {nullptr, nullptr, nullptr, 0x0409},
  };
  for (const Case& c : cases) {
    testing_support::ScopedEnv env;
    // A null entry means the variable is unset, and it must not reach the std::string constructor,
    // which requires a non-null pointer.
    env.Set("LC_ALL", c.lcAll ? std::optional<std::string>(c.lcAll) : std::nullopt);
    env.Set("LC_MESSAGES", c.lcMessages ? std::optional<std::string>(c.lcMessages) : std::nullopt);
    env.Set("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
    EXPECT_EQ(platform::SystemOsInfo().UiLanguageId(), c.id)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(OsInfoTest, ParsesOsReleaseText) {
  // The text mixes what the parser has to cope with: a comment, escaped quotes, a CRLF ending,
  // leading spaces, single quotes, and lines without a key or an equals sign.
  platform::OsRecord record = platform::ParseOsRelease(
      "# comment\n"
      "NAME=\"Debian GNU/Linux\"\n"
      "PRETTY_NAME=\"Debian \\\"GNU\\\"/Linux 12 (bookworm)\"\r\n"
      "  ID=debian\n"
      "VERSION_ID='12'\n"
      "no equals sign here\n"
      "=orphan\n");
  EXPECT_EQ(record.prettyName, "Debian \"GNU\"/Linux 12 (bookworm)");
  EXPECT_EQ(record.id, "debian");
  EXPECT_EQ(record.versionId, "12");

  // Without PRETTY_NAME the plain NAME takes its place.
  EXPECT_EQ(platform::ParseOsRelease("NAME=Alpine\nID=alpine\n").prettyName, "Alpine");
  platform::OsRecord empty = platform::ParseOsRelease("");
  EXPECT_EQ(empty.prettyName, "");
  EXPECT_EQ(empty.id, "");
}

TEST(OsInfoTest, SystemRecordComesFromTheKernel) {
  // Only the system name is fixed; the other values depend on the machine, so they just have to be
  // present.
  platform::OsRecord record = platform::SystemOsInfo().Record();
  EXPECT_EQ(record.sysname, "Linux");
  EXPECT_FALSE(record.release.empty());
  EXPECT_FALSE(record.machine.empty());
  EXPECT_FALSE(record.prettyName.empty());
}

}  // namespace
