#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace {

using platform::QuoteArgument;
using platform::SplitCommandLine;

struct SplitCase {
  std::wstring line;
  std::vector<std::wstring> args;
};

TEST(CommandLineTest, SplitsLikeTheWindowsRuntime) {
  const SplitCase cases[] = {
      {L"", {}},
      {L"prog a b", {L"prog", L"a", L"b"}},
      // The program name: quotes group, backslashes stay.
      {L"\"C:\\Program Files\\x.exe\" /S", {L"C:\\Program Files\\x.exe", L"/S"}},
      {L"a\\\"b c", {L"a\\b c"}},
      // A leading blank leaves the program name empty.
      {L" /VERYSILENT  /SP-\t/NORESTART", {L"", L"/VERYSILENT", L"/SP-", L"/NORESTART"}},
      {L"p \"a b\" c", {L"p", L"a b", L"c"}},
      {L"p a\"b c\"d", {L"p", L"ab cd"}},
      {L"p \"\" x", {L"p", L"", L"x"}},
      // 2n backslashes before a quote: n backslashes, the quote groups.
      {L"p a\\\\\"b c\"", {L"p", L"a\\b c"}},
      // 2n+1 backslashes before a quote: n backslashes and a literal quote.
      {L"p a\\\"b", {L"p", L"a\"b"}},
      {L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},
      // Backslashes elsewhere are literal.
      {L"p a\\\\b\\ c\\", {L"p", L"a\\\\b\\", L"c\\"}},
      // "" inside quotes is a literal quote.
      {L"p \"say \"\"hi\"\"\"", {L"p", L"say \"hi\""}},
      // A folder ending in a backslash before its closing quote escapes that quote.
      {L"p /DIR=\"C:\\Velmora\\\" /LANG=en", {L"p", L"/DIR=C:\\Velmora\" /LANG=en"}},
      {L"p \"unterminated arg", {L"p", L"unterminated arg"}},
      {L"p ünï \"dïr ü\"", {L"p", L"ünï", L"dïr ü"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.args)
        << "line: " << std::string(c.line.begin(), c.line.end());
  }
}

TEST(CommandLineTest, QuotedArgumentsSplitBackUnchanged) {
  const std::wstring arguments[] = {L"",         L"plain", L"with space", L"tab\there",
                                    L"q\"uote",  L"end\\", L"sp end\\",   L"\\\\\"x",
                                    L"a\\\\b c", L"\"",    L"\\",         L"ü ï"};
  for (const std::wstring& argument : arguments) {
    std::vector<std::wstring> split = SplitCommandLine(L"p " + QuoteArgument(argument));
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1], argument);
  }
  EXPECT_EQ(QuoteArgument(L"plain"), L"plain");
}

}  // namespace
