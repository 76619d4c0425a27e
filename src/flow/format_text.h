// Filling the format texts of the language files ("%0.f%%", "%.1fGB", "%s"). A text
// is content of the skin, so it is checked before use: exactly one conversion of the
// expected kind besides "%%", else the text is shown as it stands. Thread-safe.
#pragma once

#include <string>

// `format` with its one floating-point conversion (f, e, g) filled with `value`.
std::wstring FormatNumber(const std::wstring& format, double value);
// `format` with its one string conversion (%s, %ls, %S) replaced by `text`.
std::wstring FormatString(const std::wstring& format, const std::wstring& text);
