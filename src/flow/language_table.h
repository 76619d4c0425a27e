// The installer's twenty languages, indexed as the language combo lists them, and
// the start-up table from the user's interface language (a Windows LANGID) to a
// country name and a start language. Pure data and lookups; thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace lang {

inline constexpr int kLanguageCount = 20;

struct LanguageRow {
  const wchar_t* file;            // inside "language\"
  const wchar_t* licenceControl;  // RichEdit on the hidden licence page
  int licenceHeight;              // base value; 170 is added before use
  const char* eventName;
  const wchar_t* captionFont;
  const char* installerCode;
  const wchar_t* productCode;
  const char* textLanguage;  // tag for the text layout (regional glyph forms)
};

// The row of `index`; nullptr outside 0..19.
const LanguageRow* Row(int index);

// "language\" + the file of `index` (English outside the table).
std::wstring LanguageFilePath(int index);
// The event name; "English" outside the table.
std::string EventName(int index);
// Height of the licence panel: the table's base + 170; Chinese with one of the
// listed site ids uses 1900; 1765 + 170 outside the table.
int LicenceHeight(int index, int siteId);
// The text-layout language tag of `index`; empty outside the table.
std::string TextLanguage(int index);
// Whether the language of `index` is written right to left (Arabic).
bool IsRightToLeft(int index);

struct StartLanguage {
  std::string country;  // "Unknown--<decimal id>" when not in the table
  int index = 0;
};
StartLanguage StartLanguageFor(uint16_t langId);

}  // namespace lang
