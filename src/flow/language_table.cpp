/*
 * Answers questions about a language from its index, and finds the start index for a Windows
 * LANGID. The index lookups go through Row, which does the range check, and each caller supplies
 * its own fallback for a null row. StartLanguageFor searches a separate country table whose
 * entries carry indexes into the language rows, so the two tables have to be kept in step.
 */
#include "flow/language_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace lang {

namespace {

// A row's position is its language index. Moving or inserting a row means updating the indexes in
// kCountries and kChineseIndex, and a new row also needs a larger kLanguageCount. If the count
// grew without a row, the last element would be filled with null pointers. The installer code and
// the text tag are not interchangeable: Malay has "my" and "ms", Swedish "se" and "sv", Czech "cz"
// and "cs".
constexpr std::array<LanguageRow, kLanguageCount> kRows = {{
    {L"language_english.xml", L"license_english", 1370, "English", L"Microsoft YaHei", "en", L"en",
     "en"},
    {L"language_japanese.xml", L"license_japanese", 1320, "Japanese", L"Meiryo UI", "ja", L"ja",
     "ja"},
    {L"language_chinese.xml", L"license_chinese", 1095, "Chinese", L"Microsoft YaHei", "zhcn",
     L"zhcn", "zh-CN"},
    {L"language_spanish.xml", L"license_spanish", 1440, "Spanish", L"Times New Roman", "es", L"es",
     "es"},
    {L"language_german.xml", L"license_german", 1485, "German", L"Times New Roman", "de", L"de",
     "de"},
    {L"language_french.xml", L"license_french", 1410, "French", L"Times New Roman", "fr", L"fr",
     "fr"},
    {L"language_russian.xml", L"license_russian", 1445, "Russian", L"Times New Roman", "ru", L"ru",
     "ru"},
    {L"language_portuguese.xml", L"license_portuguese", 1295, "Portuguese", L"Times New Roman",
     "pt", L"pt", "pt"},
    {L"language_arabic.xml", L"license_arabic", 1195, "Arabic", L"Times New Roman", "ar", L"ar",
     "ar"},
    {L"language_italiano.xml", L"license_italiano", 1345, "Italiano", L"Times New Roman", "it",
     L"it", "it"},
    {L"language_chinesetrad.xml", L"license_chinesetrad", 1095, "ChineseTrad", L"Microsoft YaHei",
     "zhtw", L"zhtw", "zh-TW"},
    {L"language_korean.xml", L"license_korean", 1175, "Korean", L"batang", "ko", L"ko", "ko"},
    {L"language_nederland.xml", L"license_nederlands", 1485, "Nederlands", L"Microsoft YaHei", "nl",
     L"nl", "nl"},
    {L"language_indonesian.xml", L"license_indonesian", 1370, "Indonesian", L"Microsoft YaHei",
     "id", L"id", "id"},
    {L"language_turkish.xml", L"license_turkish", 1370, "Turkish", L"Microsoft YaHei", "tr", L"tr",
     "tr"},
    {L"language_hindi.xml", L"license_hindi", 1370, "Hindi", L"Microsoft YaHei", "hi", L"hi", "hi"},
    {L"language_thai.xml", L"license_thai", 1175, "Thai", L"Microsoft YaHei", "th", L"th", "th"},
    {L"language_malay.xml", L"license_malay", 1410, "Malay", L"Microsoft YaHei", "my", L"my", "ms"},
    {L"language_swedish.xml", L"license_swedish", 1410, "Swedish", L"Microsoft YaHei", "se", L"se",
     "sv"},
    {L"language_czech.xml", L"license_czech", 1410, "Czech", L"Microsoft YaHei", "cz", L"cz", "cs"},
}};

// Links one exact LANGID to the name reported for it and to a position in kRows.
struct Country {
  uint16_t langId;
  const char* name;
  int index;
};

// The low ten bits of a LANGID are the primary language and the bits above them the regional
// variant: 0x0C0C is variant 3 of French (0x0C). Names repeat across languages, as Canada does for
// 0x1009 (English) and 0x0C0C (French), so a name alone does not determine the index.
constexpr Country kCountries[] = {
    {0x0409, "America", 0},
    {0x0809, "Britain", 0},
    {0x0C09, "Australia", 0},
    {0x1009, "Canada", 0},
    {0x1409, "New Zealand", 0},
    {0x1809, "Ireland", 0},
    {0x1C09, "S. Africa", 0},
    {0x2009, "Jamaica", 0},
    {0x2409, "Caribbean", 0},
    {0x2809, "Belize", 0},
    {0x2C09, "Trinidad", 0},
    {0x0411, "Japan", 1},
    {0x0804, "China", 2},
    {0x040A, "Spain", 3},
    {0x080A, "Mexico", 3},
    {0x0C0A, "Spain", 3},
    {0x100A, "Guatemala", 3},
    {0x140A, "Costa Rica", 3},
    {0x180A, "Panama", 3},
    {0x1C0A, "Dominican Republic", 3},
    {0x200A, "Venezuela", 3},
    {0x240A, "Columbia", 3},
    {0x280A, "Peru", 3},
    {0x2C0A, "Argentina", 3},
    {0x300A, "Ecuador", 3},
    {0x340A, "Chile", 3},
    {0x380A, "Uruguay", 3},
    {0x3C0A, "Paraguay", 3},
    {0x400A, "bolivia", 3},
    {0x440A, "Salvatore", 3},
    {0x480A, "Honduras", 3},
    {0x4C0A, "Nicaragua", 3},
    {0x500A, "Puerto Rico", 3},
    {0x0407, "Germany", 4},
    {0x0807, "Switzerland", 4},
    {0x0C07, "Austria", 4},
    {0x1007, "Luxembourg", 4},
    {0x1407, "Liechtenstein", 4},
    {0x040C, "France", 5},
    {0x080C, "Belgium", 5},
    {0x0C0C, "Canada", 5},
    {0x100C, "Switzerland", 5},
    {0x140C, "Luxembourg", 5},
    {0x0419, "Russia", 6},
    {0x0416, "Brazil", 7},
    {0x0816, "Portugal", 7},
    {0x0401, "Arab", 8},
    {0x0410, "Italy", 9},
    {0x0810, "Swiss", 9},
    {0x0404, "Taiwan", 10},
    {0x0C04, "HongKong", 10},
    {0x0412, "Korea", 11},
    {0x0812, "Korea (Johab)", 11},
    {0x0413, "Dutch (Standard)", 12},
    {0x0813, "Dutch (Belgian)", 12},
    {0x0421, "Indonesia (Bahasa)", 13},
    {0x041F, "Turkey", 14},
    {0x0439, "India", 15},
    {0x041E, "Thailand", 16},
    {0x043E, "Malaysia", 17},
    {0x083E, "Brunei Darussalam", 17},
    {0x041D, "Sweden", 18},
    {0x081D, "Finland", 18},
    {0x0405, "Czech Republic", 19},
};

// Must stay the position of the language_chinese.xml row in kRows; the Traditional Chinese row is
// a separate one, at 10.
constexpr int kChineseIndex = 2;
constexpr int kLicenceExtra = 170;
constexpr int kLicenceOutside = 1765;
constexpr int kChineseLongLicence = 1900;
// Site ids that select the long licence height, consulted for kChineseIndex alone.
constexpr int kLongChineseLicenceSites[] = {54, 93, 118, 127, 133, 290};

}  // namespace

const LanguageRow* Row(int index) {
  // The test covers negative indexes as well. The pointer refers to a constant table with static
  // storage, so callers may keep it and must not free it.
  return index >= 0 && index < kLanguageCount ? &kRows[index] : nullptr;
}

std::wstring LanguageFilePath(int index) {
  const LanguageRow* row = Row(index);
  // The first operand is made a std::wstring because two wide literals or pointers cannot be
  // joined with +. The separator is a literal backslash, whatever the platform's own separator is.
  return std::wstring(L"language\\") + (row ? row->file : kRows[0].file);
}

std::string EventName(int index) {
  const LanguageRow* row = Row(index);
  return row ? row->eventName : "English";
}

int LicenceHeight(int index, int siteId) {
  const LanguageRow* row = Row(index);
  // The missing row is handled first, since the last return reads through the pointer. The result
  // here is 1765 + 170 = 1935.
  if (!row) return kLicenceOutside + kLicenceExtra;
  // For index 2, site 54 gives 1900 + 170 = 2070, while a site outside the list falls through to
  // 1095 + 170 = 1265. Traditional Chinese has the same base height but ignores the site.
  if (index == kChineseIndex &&
      std::find(std::begin(kLongChineseLicenceSites), std::end(kLongChineseLicenceSites), siteId) !=
          std::end(kLongChineseLicenceSites)) {
    return kChineseLongLicence + kLicenceExtra;
  }
  return row->licenceHeight + kLicenceExtra;
}

std::string TextLanguage(int index) {
  const LanguageRow* row = Row(index);
  return row ? row->textLanguage : "";
}

// An index outside the table yields an empty tag, which compares unequal, so it counts as left to
// right.
bool IsRightToLeft(int index) { return TextLanguage(index) == "ar"; }

StartLanguage StartLanguageFor(uint16_t langId) {
  for (const Country& country : kCountries) {
    // The whole id has to match; there is no fallback to the primary language. 0x0812 gives "Korea
    // (Johab)" and 11, but 0x1004, although its primary language is Chinese, is not listed and
    // ends as "Unknown--4100" with index 0, English.
    if (country.langId == langId) return StartLanguage{country.name, country.index};
  }
  return StartLanguage{"Unknown--" + std::to_string(langId), 0};
}

}  // namespace lang
