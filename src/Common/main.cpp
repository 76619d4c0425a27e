// The installer; its product facts come from the unit generated for the product.
#include <clocale>
#include <string>

#include "Common/wWndMain.h"
#include "platform/curl_handle.h"

int main(int argc, char** argv) {
  platform::KeepTlsUntilExit();
  setlocale(LC_ALL, "");
  std::string commandLine;
  // Skips argv[0] and puts one space between arguments: "a" and "b" become "a b"; none gives an
  // empty string.
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  return wWinMain(commandLine);
}
