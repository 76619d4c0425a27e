/*
 * Turns a language index, a downloader id and check results into the codes and texts the installer
 * needs, and writes one of them to the registry. The language index is looked up in the table of
 * lang::Row, and a null row selects the fallback of each function. Downloader ids pick out the
 * products that depart from the general rule.
 */
#include "flow/install_run_rules.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "flow/language_table.h"
#include "platform/code_page.h"

namespace flow {
namespace {

constexpr int kJapaneseIndex = 1;

// Indexed directly by language index, so the order must follow the language table: index 1 is
// Japanese here and in kJapaneseIndex. A language added to the table needs a name at the same
// place, or its entry is a null pointer.
constexpr std::array<const wchar_t*, lang::kLanguageCount> kProductPageNames = {
    L"english",     L"japanese", L"chinesesimp", L"spanish",    L"german",
    L"french",      L"russian",  L"portuguese",  L"arabic",     L"italiano",
    L"chinesetrad", L"korean",   L"nederlands",  L"indonesian", L"turkish",
    L"hindi",       L"thai",     L"malay",       L"swedish",    L"czech"};

// The locale another product of the maker keeps as its language.
const wchar_t* PindroLocale(int languageIndex) {
  switch (languageIndex) {
    case 1:
      return L"ja_JP";
    case 2:
      return L"zh_CN";
    case 3:
      return L"es_ES";
    case 4:
      return L"de_DE";
    case 5:
      return L"fr_FR";
    case 6:
      return L"ru_RU";
    case 7:
      return L"pt_BR";
    case 10:
      return L"zh_TW";
    // Takes every index without a case of its own, including 0, 8, 9 and those above 10.
    default:
      return L"en_US";
  }
}

}  // namespace

std::wstring InstallerLanguageCode(int languageIndex, int downloaderId) {
  const lang::LanguageRow* row = lang::Row(languageIndex);
  if (!row) return L"en";
  bool jpBuild =
      (downloaderId >= 117 && downloaderId <= 120) || (downloaderId >= 122 && downloaderId <= 125);
  if (languageIndex == kJapaneseIndex && jpBuild) return L"jp";
  return platform::FromUtf8(row->installerCode);
}

std::wstring ProductPageLabel(int languageIndex) {
  // The row itself is not used; the test keeps an index outside the table away from the array
  // access below, where a negative one would become a huge size_t.
  if (!lang::Row(languageIndex)) return L"";
  return std::wstring(L"product_url_") + kProductPageNames[static_cast<size_t>(languageIndex)];
}

std::string ExceptionReportBody(int downloaderId, bool md5Passed, bool signaturePassed,
                                int loadSource) {
  // This default covers a failed signature with a passed MD5. For id 104, both checks failed and
  // source 2, the body is "pid=104&type=2&exception_code=MD5_Hash_Check_Fail_Cfg2".
  const char* format = "pid=%d&type=2&exception_code=Hash_Check_Fail_Cfg%d";
  if (!md5Passed) {
    format = signaturePassed ? "pid=%d&type=2&exception_code=MD5_Check_Fail_Cfg%d"
                             : "pid=%d&type=2&exception_code=MD5_Hash_Check_Fail_Cfg%d";
  }
  char body[1024];
  std::snprintf(body, sizeof body, format, downloaderId, loadSource);
  return body;
}

std::string InstallMinutesText(uint32_t elapsedMs) {
  // Floors to hundredths, after which the print rounds to tenths: 95000 ms is 1.583 minutes,
  // floored to 1.58 and printed as "1.6".
  double minutes = std::floor(elapsedMs / 1000.0 / 60.0 * 100.0) / 100.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", minutes);
  return text;
}

void WriteProductLanguageRecord(platform::RegistryStore& registry, int downloaderId,
                                int languageIndex, const std::wstring& softwareName) {
  using platform::Hive;
  // These ids return before the uninstall key is considered, so they get the locale value alone.
  if (downloaderId >= 113 && downloaderId <= 115) {
    registry.WriteString(Hive::kCurrentUser, L"Software\\Halvestrom\\Pindro", L"Lang",
                         PindroLocale(languageIndex));
    return;
  }
  if (downloaderId == 104) return;
  std::wstring key;
  // The presence of the general uninstall folder picks the view, not that of the product's own
  // key. Registry key names ignore case, so the differing spellings reach the same place.
  if (registry.KeyExists(Hive::kLocalMachine,
                         L"SoftWare\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall")) {
    key = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{";
  } else if (registry.KeyExists(Hive::kLocalMachine,
                                L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall")) {
    key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{";
  } else {
    return;
  }
  // Closes the brace opened in both prefixes: the name "Foo" ends the key in "{Foo}_is1".
  key += softwareName + L"}_is1";
  const lang::LanguageRow* row = lang::Row(languageIndex);
  const wchar_t* code = row ? row->productCode : L"en";
  // The value is written only once the key is known to be there.
  if (registry.CreateKey(Hive::kLocalMachine, key) != platform::kRegOk) return;
  registry.WriteString(Hive::kLocalMachine, key, L"Inno Setup: Language", code);
}

}  // namespace flow
