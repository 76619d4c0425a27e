// The Windows command-line splitting: any text splits without a fault, and the
// tokens after the program name, each quoted again, split back to themselves.
#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"
#include "platform/process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring line = platform::FromUtf8(fuzz::Text(data, size));
  std::vector<std::wstring> tokens = platform::SplitCommandLine(line);

  std::wstring rebuilt = L"program";
  for (size_t i = 1; i < tokens.size(); ++i) rebuilt += L" " + platform::QuoteArgument(tokens[i]);
  std::vector<std::wstring> again = platform::SplitCommandLine(rebuilt);
  FUZZ_CHECK(!again.empty() && again[0] == L"program");
  FUZZ_CHECK(again.size() == std::max<size_t>(tokens.size(), 1));
  for (size_t i = 1; i < tokens.size(); ++i) FUZZ_CHECK(again[i] == tokens[i]);

  // The same for the input as one argument, quoted both ways.
  for (const std::wstring& quoted :
       {platform::QuoteArgument(line), platform::QuotedArgument(line)}) {
    std::vector<std::wstring> one = platform::SplitCommandLine(L"program " + quoted);
    FUZZ_CHECK(one.size() == 2 && one[1] == line);
  }
  return 0;
}
