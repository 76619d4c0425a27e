// Text conversions between wide strings and code pages, and in-place replacement.
//
// toNarrow and toWide write into a buffer the caller owns and always take its size:
// the array overloads deduce it, a bare pointer must pass it. A result that does not
// fit (terminating zero included) is not cut short, since a cut path or URL names
// something else: the buffer receives the empty string, a log line says so, and the
// buffer is still returned. Conversion follows platform/code_page.h (characters the
// target lacks become '?', invalid input bytes U+FFFD). Stateless and thread-safe.
#pragma once

#include <cstddef>
#include <string>

namespace FuntionImpl {

// `wide` (zero-terminated; null reads as empty) in the locale's codeset (CP_ACP).
// Returns `buffer`; null when `buffer` is null or `bufferSize` is 0.
char* toNarrow(const wchar_t* wide, char* buffer, size_t bufferSize);
template <size_t N>
char* toNarrow(const wchar_t* wide, char (&buffer)[N]) {
  return toNarrow(wide, buffer, N);
}

// `narrow` (zero-terminated; null reads as empty) in `codePage` as wide text;
// `bufferSize` counts wide characters. Returns `buffer`; null when `buffer` is null
// or `bufferSize` is 0.
wchar_t* toWide(const char* narrow, wchar_t* buffer, size_t bufferSize, unsigned codePage);
template <size_t N>
wchar_t* toWide(const char* narrow, wchar_t (&buffer)[N], unsigned codePage) {
  return toWide(narrow, buffer, N, codePage);
}

std::string toUtf8(const std::wstring& wide);

// Replaces every `from` in `text` with `to`, scanning left to right and resuming
// after each inserted `to` (so a `to` that contains `from` cannot loop). Returns the
// number of replacements; 0 when `text` or `from` is empty.
int replaceAll(std::string& text, const std::string& from, const std::string& to);
int replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

}  // namespace FuntionImpl
