// Code-page conversions over iconv.
//
// Code page 0 (CP_ACP) is the locale's codeset (nl_langinfo(CODESET) after the
// program's setlocale(LC_ALL, "")), UTF-8 on usual systems; 65001 is UTF-8; 936 is
// GBK. Characters the target cannot express become '?'; invalid input bytes become
// U+FFFD (to wide) or '?' (to narrow). Thread-safe (one iconv handle per call).
#pragma once

#include <string>

namespace platform {

inline constexpr unsigned kCpAcp = 0;
inline constexpr unsigned kCpUtf8 = 65001;
inline constexpr unsigned kCpGbk = 936;

std::string WideToCodePage(const std::wstring& text, unsigned codePage);
std::wstring CodePageToWide(const std::string& text, unsigned codePage);

// Shorthands: the locale's codeset, and UTF-8.
inline std::string ToAnsi(const std::wstring& t) { return WideToCodePage(t, kCpAcp); }
inline std::wstring FromAnsi(const std::string& t) { return CodePageToWide(t, kCpAcp); }
inline std::string ToUtf8(const std::wstring& t) { return WideToCodePage(t, kCpUtf8); }
inline std::wstring FromUtf8(const std::string& t) { return CodePageToWide(t, kCpUtf8); }

}  // namespace platform
