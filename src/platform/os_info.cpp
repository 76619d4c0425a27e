/*
 * Describes the running system and turns the user's locale into a Windows language id. Record
 * parses the os-release text into fields and adds what uname reports. UiLanguageId takes the
 * locale name from the environment, splits it into language, territory and modifier, and looks up
 * ever less specific spellings in a fixed table, ending with US English. Parsing is kept apart
 * from reading the system: ParseOsRelease and LangIdFromLocale work on the text they are given.
 */
#include "platform/os_info.h"

#include <stdlib.h>
#include <sys/utsname.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/diag_log.h"

namespace platform {
namespace {

// Locale names (language, language_TERRITORY, and either with a script modifier) and
// the Windows LANGID each stands for. A bare language gives that language's main LANGID.
const std::map<std::string, uint16_t>& LocaleTable() {
  // clang-format off
  static const auto* table = new std::map<std::string, uint16_t>{
      // Arabic
      {"ar", 0x0401}, {"ar_SA", 0x0401}, {"ar_IQ", 0x0801}, {"ar_EG", 0x0c01},
      {"ar_LY", 0x1001}, {"ar_DZ", 0x1401}, {"ar_MA", 0x1801}, {"ar_TN", 0x1c01},
      {"ar_OM", 0x2001}, {"ar_YE", 0x2401}, {"ar_SY", 0x2801}, {"ar_JO", 0x2c01},
      {"ar_LB", 0x3001}, {"ar_KW", 0x3401}, {"ar_AE", 0x3801}, {"ar_BH", 0x3c01},
      {"ar_QA", 0x4001},
      // Chinese
      {"zh", 0x0804}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0c04},
      {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
      // German
      {"de", 0x0407}, {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0c07},
      {"de_LU", 0x1007}, {"de_LI", 0x1407},
      // English
      {"en", 0x0409}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0c09},
      {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1c09},
      {"en_JM", 0x2009}, {"en_BZ", 0x2809}, {"en_TT", 0x2c09}, {"en_ZW", 0x3009},
      {"en_PH", 0x3409},
      // Spanish: Spain is the international sort, as current Windows reports it.
      {"es", 0x0c0a}, {"es_ES", 0x0c0a}, {"es_MX", 0x080a}, {"es_GT", 0x100a},
      {"es_CR", 0x140a}, {"es_PA", 0x180a}, {"es_DO", 0x1c0a}, {"es_VE", 0x200a},
      {"es_CO", 0x240a}, {"es_PE", 0x280a}, {"es_AR", 0x2c0a}, {"es_EC", 0x300a},
      {"es_CL", 0x340a}, {"es_UY", 0x380a}, {"es_PY", 0x3c0a}, {"es_BO", 0x400a},
      {"es_SV", 0x440a}, {"es_HN", 0x480a}, {"es_NI", 0x4c0a}, {"es_PR", 0x500a},
      // French
      {"fr", 0x040c}, {"fr_FR", 0x040c}, {"fr_BE", 0x080c}, {"fr_CA", 0x0c0c},
      {"fr_CH", 0x100c}, {"fr_LU", 0x140c}, {"fr_MC", 0x180c},
      // Other languages with several territories or scripts
      {"it", 0x0410}, {"it_IT", 0x0410}, {"it_CH", 0x0810},
      {"nl", 0x0413}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813},
      {"pt", 0x0416}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
      {"sv", 0x041d}, {"sv_SE", 0x041d}, {"sv_FI", 0x081d},
      {"ur", 0x0420}, {"ur_PK", 0x0420}, {"ur_IN", 0x0820},
      {"ms", 0x043e}, {"ms_MY", 0x043e}, {"ms_BN", 0x083e},
      {"no", 0x0414}, {"no_NO", 0x0414}, {"nb", 0x0414}, {"nb_NO", 0x0414},
      {"nn", 0x0814}, {"nn_NO", 0x0814},
      {"sr", 0x0c1a}, {"sr_RS", 0x0c1a}, {"sr@latin", 0x081a}, {"sr_RS@latin", 0x081a},
      {"az", 0x042c}, {"az_AZ", 0x042c}, {"az@cyrillic", 0x082c},
      {"uz", 0x0443}, {"uz_UZ", 0x0443}, {"uz@cyrillic", 0x0843},
      // One territory each
      {"bg", 0x0402}, {"bg_BG", 0x0402}, {"ca", 0x0403}, {"ca_ES", 0x0403},
      {"cs", 0x0405}, {"cs_CZ", 0x0405}, {"da", 0x0406}, {"da_DK", 0x0406},
      {"el", 0x0408}, {"el_GR", 0x0408}, {"fi", 0x040b}, {"fi_FI", 0x040b},
      {"he", 0x040d}, {"he_IL", 0x040d}, {"hu", 0x040e}, {"hu_HU", 0x040e},
      {"is", 0x040f}, {"is_IS", 0x040f}, {"ja", 0x0411}, {"ja_JP", 0x0411},
      {"ko", 0x0412}, {"ko_KR", 0x0412}, {"pl", 0x0415}, {"pl_PL", 0x0415},
      {"ro", 0x0418}, {"ro_RO", 0x0418}, {"ru", 0x0419}, {"ru_RU", 0x0419},
      {"hr", 0x041a}, {"hr_HR", 0x041a}, {"sk", 0x041b}, {"sk_SK", 0x041b},
      {"sq", 0x041c}, {"sq_AL", 0x041c}, {"th", 0x041e}, {"th_TH", 0x041e},
      {"tr", 0x041f}, {"tr_TR", 0x041f}, {"id", 0x0421}, {"id_ID", 0x0421},
      {"uk", 0x0422}, {"uk_UA", 0x0422}, {"be", 0x0423}, {"be_BY", 0x0423},
      {"sl", 0x0424}, {"sl_SI", 0x0424}, {"et", 0x0425}, {"et_EE", 0x0425},
      {"lv", 0x0426}, {"lv_LV", 0x0426}, {"lt", 0x0427}, {"lt_LT", 0x0427},
      {"fa", 0x0429}, {"fa_IR", 0x0429}, {"vi", 0x042a}, {"vi_VN", 0x042a},
      {"hy", 0x042b}, {"hy_AM", 0x042b}, {"eu", 0x042d}, {"eu_ES", 0x042d},
      {"mk", 0x042f}, {"mk_MK", 0x042f}, {"af", 0x0436}, {"af_ZA", 0x0436},
      {"ka", 0x0437}, {"ka_GE", 0x0437}, {"fo", 0x0438}, {"fo_FO", 0x0438},
      {"hi", 0x0439}, {"hi_IN", 0x0439}, {"kk", 0x043f}, {"kk_KZ", 0x043f},
      {"ky", 0x0440}, {"ky_KG", 0x0440}, {"sw", 0x0441}, {"sw_KE", 0x0441},
      {"tt", 0x0444}, {"tt_RU", 0x0444}, {"bn", 0x0445}, {"bn_IN", 0x0445},
      {"pa", 0x0446}, {"pa_IN", 0x0446}, {"gu", 0x0447}, {"gu_IN", 0x0447},
      {"or", 0x0448}, {"or_IN", 0x0448}, {"ta", 0x0449}, {"ta_IN", 0x0449},
      {"te", 0x044a}, {"te_IN", 0x044a}, {"kn", 0x044b}, {"kn_IN", 0x044b},
      {"ml", 0x044c}, {"ml_IN", 0x044c}, {"as", 0x044d}, {"as_IN", 0x044d},
      {"mr", 0x044e}, {"mr_IN", 0x044e}, {"sa", 0x044f}, {"sa_IN", 0x044f},
      {"mn", 0x0450}, {"mn_MN", 0x0450}, {"gl", 0x0456}, {"gl_ES", 0x0456},
      {"kok", 0x0457}, {"kok_IN", 0x0457}, {"syr", 0x045a}, {"syr_SY", 0x045a},
      {"dv", 0x0465}, {"dv_MV", 0x0465},
  };
  // clang-format on
  return *table;
}

// "sr_RS.UTF-8@latin" becomes "sr", "RS" and "latin"; a part the name lacks stays empty.
struct LocaleParts {
  std::string language;   // lower case
  std::string territory;  // upper case
  std::string modifier;   // lower case
};

// Splits "language[_territory][.codeset][@modifier]"; the codeset plays no part.
LocaleParts SplitLocale(const std::string& name) {
  LocaleParts parts;
  size_t at = name.find('@');
  // When '@' is missing, at is npos and substr returns the whole name. The searches for '.' and
  // '_' below rely on the same behaviour.
  std::string base = name.substr(0, at);
  if (at != std::string::npos) parts.modifier = name.substr(at + 1);
  // The codeset is dropped before the territory is taken, or "de_DE.UTF-8" would give the
  // territory "DE.UTF-8".
  base = base.substr(0, base.find('.'));
  size_t underscore = base.find('_');
  parts.language = base.substr(0, underscore);
  if (underscore != std::string::npos) parts.territory = base.substr(underscore + 1);
  // The table is searched by exact spelling, so "DE_de" has to become "de" and "DE" first. The
  // cast keeps tolower defined for bytes above 127, which may be negative as char.
  for (char& c : parts.language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : parts.modifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : parts.territory) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return parts;
}

// Unquotes an os-release value: double quotes allow \" \\ \$ \` escapes, single
// quotes none, an unquoted value ends at the first blank.
std::string UnquoteValue(const std::string& raw) {
  if (raw.empty()) return raw;
  char quote = raw[0];
  if (quote != '"' && quote != '\'') return raw.substr(0, raw.find_first_of(" \t"));
  std::string value;
  // Ends at the closing quote and ignores what follows it; without a closing quote the value runs
  // to the end of the line.
  for (size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
    // Steps over the backslash so that the next character is taken as it is, even a quote: "a\"b"
    // gives a"b. The backslash is dropped before whatever character follows, and one at the very
    // end is kept.
    if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
    value += raw[i];
  }
  return value;
}

// The carriage return is in the set because getline leaves it at the end of lines that close with
// CRLF.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string ReadOsReleaseFile() {
  // The first file that opens is used whole, and the two are not merged; the second serves when
  // /etc has none.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    // The iterators copy the file unchanged, line breaks included, which ParseOsRelease needs to
    // split it.
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return {};
}

}  // namespace

// Fills only the name and version fields; sysname, release and machine are left for
// SystemOsInfo::Record. Malformed lines are skipped, so empty or foreign text gives empty fields
// rather than an error.
OsRecord ParseOsRelease(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    size_t equals = line.find('=');
    // Position 0 means a line such as "=x", which has no key.
    if (line.empty() || line[0] == '#' || equals == std::string::npos || equals == 0) continue;
    // Splits at the first '=', so the value may contain more of them. When a key is repeated, its
    // last line wins.
    fields[line.substr(0, equals)] = UnquoteValue(line.substr(equals + 1));
  }
  OsRecord record;
  // operator[] adds an empty string for a missing key, so an absent PRETTY_NAME and an empty one
  // both fall back to NAME.
  record.prettyName = !fields["PRETTY_NAME"].empty() ? fields["PRETTY_NAME"] : fields["NAME"];
  record.id = fields["ID"];
  record.versionId = fields["VERSION_ID"];
  return record;
}

// Returns the first match among up to four spellings, or 0 when there is none. "uz_UZ@cyrillic" is
// not in the table, but "uz@cyrillic" is and gives 0x0843; "de_DE@euro" misses twice and matches
// "de_DE", 0x0407; "de_BE" falls through to "de", also 0x0407.
uint16_t LangIdFromLocale(const std::string& localeName) {
  LocaleParts parts = SplitLocale(localeName);
  // Without a language, a name such as "_US" could only form meaningless candidates.
  if (parts.language.empty()) return 0;
  std::string withTerritory =
      parts.territory.empty() ? std::string() : parts.language + "_" + parts.territory;
  std::string withModifier = parts.modifier.empty() ? std::string() : "@" + parts.modifier;
  // A script modifier ("sr_RS@latin") decides more than the territory does.
  const std::string candidates[] = {
      withTerritory.empty() || withModifier.empty() ? std::string() : withTerritory + withModifier,
      withModifier.empty() ? std::string() : parts.language + withModifier,
      withTerritory,
      parts.language,
  };
  // The table is built on first use and not freed, so lookups still work while static objects are
  // destroyed at exit. It is const, so concurrent lookups need no lock.
  const auto& table = LocaleTable();
  for (const std::string& candidate : candidates) {
    // Empty entries stand for spellings that need a territory or modifier the name does not have.
    if (candidate.empty()) continue;
    auto found = table.find(candidate);
    if (found != table.end()) return found->second;
  }
  return 0;
}

// Follows the POSIX precedence for messages: LC_ALL overrides LC_MESSAGES, which overrides LANG.
// The first value found is final even if it names no known language, so LC_ALL=C hides LANG=de_DE.
std::string MessagesLocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    // A variable that is set but empty counts as unset. The text is copied into the returned
    // string, so later changes to the environment do not affect it.
    if (value && *value) return value;
  }
  return {};
}

OsRecord SystemOsInfo::Record() {
  OsRecord record = ParseOsRelease(ReadOsReleaseFile());
  struct utsname names;
  // If uname fails, its three fields keep the values ParseOsRelease returned, and the rest of the
  // record is still used.
  if (uname(&names) == 0) {
    record.sysname = names.sysname;
    record.release = names.release;
    record.machine = names.machine;
  }
  // Has to follow uname, which supplies sysname; a system without a usable os-release file is then
  // named "Linux".
  if (record.prettyName.empty()) record.prettyName = record.sysname;
  return record;
}

// Does not return 0: an unset, unknown or neutral locale ends in the id for US English. The
// environment is read on each call, so nothing is cached.
uint16_t SystemOsInfo::UiLanguageId() {
  std::string locale = MessagesLocaleFromEnvironment();
  uint16_t id = LangIdFromLocale(locale);
  if (id != 0) return id;
  // "C", "POSIX" and names like "C.UTF-8" ask for no particular language, so they take the default
  // without a log line. rfind with position 0 is a prefix test: it can match only at the start.
  if (!locale.empty() && locale != "C" && locale != "POSIX" && locale.rfind("C.", 0) != 0) {
    LOG(INFO) << " Unknown UI locale " << locale << ", using English (United States)";
  }
  return 0x0409;
}

}  // namespace platform
