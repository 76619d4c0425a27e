/*
 * Converts text between wide strings and code pages and replaces substrings in place. The two
 * buffer conversions first build a complete string and then hand it to one shared template, which
 * alone decides whether it fits and writes to the caller's memory. The two replaceAll overloads
 * likewise share one template for both character types.
 */
#include "system/text_util.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/diag_log.h"

namespace FuntionImpl {
namespace {

// Copies `converted` with its terminating zero into `buffer`, or empties the buffer
// when it does not fit.
template <typename Char>
Char* StoreConverted(const std::basic_string<Char>& converted, Char* buffer, size_t bufferSize,
                     const char* function) {
  // This test comes first because even the failure path below writes buffer[0], which needs room
  // for one character.
  if (buffer == nullptr || bufferSize == 0) return nullptr;
  // Equality is already too long, since the terminating zero needs a place: 9 characters fit a
  // buffer of 10, but 10 do not.
  if (converted.size() >= bufferSize) {
    LOG(INFO) << " " << function << ": the result needs " << converted.size() + 1
              << " units, the buffer holds " << bufferSize;
    buffer[0] = Char();
    return buffer;
  }
  std::copy(converted.begin(), converted.end(), buffer);
  buffer[converted.size()] = Char();
  return buffer;
}

template <typename Char>
int ReplaceAllIn(std::basic_string<Char>& text, const std::basic_string<Char>& from,
                 const std::basic_string<Char>& to) {
  // An empty `from` would be found at every position, so the loop below would never end.
  if (text.empty() || from.empty()) return 0;
  int count = 0;
  // Resuming past the inserted text keeps it from being searched again. With "aaa", "a" and "aa",
  // matches fall at 0, 2 and 4, giving "aaaaaa" and a count of 3.
  for (size_t at = text.find(from); at != std::basic_string<Char>::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

}  // namespace

char* toNarrow(const wchar_t* wide, char* buffer, size_t bufferSize) {
  std::string converted = platform::WideToCodePage(wide ? wide : L"", platform::kCpAcp);
  return StoreConverted(converted, buffer, bufferSize, "toNarrow");
}

wchar_t* toWide(const char* narrow, wchar_t* buffer, size_t bufferSize, unsigned codePage) {
  std::wstring converted = platform::CodePageToWide(narrow ? narrow : "", codePage);
  return StoreConverted(converted, buffer, bufferSize, "toWide");
}

std::string toUtf8(const std::wstring& wide) { return platform::ToUtf8(wide); }

int replaceAll(std::string& text, const std::string& from, const std::string& to) {
  return ReplaceAllIn(text, from, to);
}

int replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  return ReplaceAllIn(text, from, to);
}

}  // namespace FuntionImpl
