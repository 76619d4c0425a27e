/*
 * Checks a format text by scanning it for its conversions, then builds the result from the text
 * before the conversion, the filled value and the text after it. Only the checked conversion
 * itself reaches swprintf, never the whole text.
 */
#include "flow/format_text.h"

#include <cwchar>

namespace {

struct Conversion {
  size_t begin = std::wstring::npos;
  size_t end = 0;  // one past the conversion letter
  wchar_t letter = 0;
};

// The single conversion of `format` (after flags, width, precision and an 'l');
// an empty result when there is none or more than one.
Conversion SingleConversion(const std::wstring& format) {
  Conversion found;
  int count = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') continue;
    if (i + 1 < format.size() && format[i + 1] == L'%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::wcschr(L"-+ #0123456789.l", format[j])) ++j;
    // A text that ends inside a conversion, such as "50%", is rejected as a whole, even if a valid
    // conversion came earlier.
    if (j >= format.size()) return {};
    ++count;
    found = Conversion{i, j + 1, format[j]};
    i = j;
  }
  return count == 1 ? found : Conversion{};
}

// `text` with "%%" made "%".
std::wstring Unescaped(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // Skips the second sign of a pair, so "%%%%" becomes "%%" and not "%".
    if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'%') ++i;
  }
  return out;
}

}  // namespace

std::wstring FormatNumber(const std::wstring& format, double value) {
  Conversion c = SingleConversion(format);
  if (c.begin == std::wstring::npos || !std::wcschr(L"feEgG", c.letter)) return format;
  std::wstring spec = format.substr(c.begin, c.end - c.begin);
  if (spec.find(L'l') != std::wstring::npos) return format;
  wchar_t number[128];
  // swprintf returns a negative value when the result does not fit the buffer, as with "%200.f";
  // the format is then shown unchanged.
  if (std::swprintf(number, 128, spec.c_str(), value) < 0) return format;
  // For "%0.f%%" and 42 the conversion spans 0 to 4, giving "42" followed by the unescaped "%".
  return Unescaped(format.substr(0, c.begin)) + number + Unescaped(format.substr(c.end));
}

std::wstring FormatString(const std::wstring& format, const std::wstring& text) {
  Conversion c = SingleConversion(format);
  if (c.begin == std::wstring::npos || (c.letter != L's' && c.letter != L'S')) return format;
  // The text goes in whole: a width or precision, as in "%5s", is accepted but has no effect.
  return Unescaped(format.substr(0, c.begin)) + text + Unescaped(format.substr(c.end));
}
