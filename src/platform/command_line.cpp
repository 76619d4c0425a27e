#include "platform/process.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name: quotes group and are dropped, nothing is escaped.
size_t ParseProgramName(const std::wstring& line, std::wstring* name) {
  bool inQuotes = false;
  size_t i = 0;
  for (; i < line.size(); ++i) {
    wchar_t c = line[i];
    if (c == L'"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && IsBlank(c)) {
      break;
    } else {
      name->push_back(c);
    }
  }
  return i;
}

// One later argument starting at `i` (not blank); returns the index after it.
size_t ParseArgument(const std::wstring& line, size_t i, std::wstring* arg) {
  bool inQuotes = false;
  while (i < line.size()) {
    size_t slashes = 0;
    while (i < line.size() && line[i] == L'\\') {
      ++slashes;
      ++i;
    }
    bool quote = i < line.size() && line[i] == L'"';
    bool copyQuote = false;
    if (quote && slashes % 2 == 0) {
      if (inQuotes && i + 1 < line.size() && line[i + 1] == L'"') {
        copyQuote = true;  // "" inside quotes is one literal quote
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
    } else if (quote) {
      copyQuote = true;
    }
    arg->append(quote ? slashes / 2 : slashes, L'\\');
    if (i >= line.size() || (!inQuotes && IsBlank(line[i]))) break;
    if (!quote || copyQuote) arg->push_back(line[i]);
    ++i;
  }
  return i;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
  std::vector<std::wstring> args;
  if (commandLine.empty()) return args;
  args.emplace_back();
  size_t i = ParseProgramName(commandLine, &args.back());
  for (;;) {
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    if (i >= commandLine.size()) break;
    args.emplace_back();
    i = ParseArgument(commandLine, i, &args.back());
  }
  return args;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    return argument;
  }
  return QuotedArgument(argument);
}

std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    quoted.push_back(c);
  }
  quoted.append(slashes * 2, L'\\');  // before the closing quote
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace platform
