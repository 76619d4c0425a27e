// The demo installer's command line: the switches the downloader passes to a product
// installer, one argv entry each. Names are case-insensitive; anything else is an
// error, so an argument split in two or glued to another is noticed. Plain data and
// a pure function; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace demo_setup {

struct SetupArguments {
  std::string folder;      // /DIR=, absolute; required
  std::string language;    // /LANG=
  std::string logPath;     // /LOG=; empty: no setup log
  std::string trackingId;  // the value after /sptrack
  bool verySilent = false;
  bool noStartupPrompt = false;  // /SP-
  bool noRestart = false;
};

// Parses argv[1..]. On error returns false with the first problem in *error, but
// keeps reading, so the log path is known even for a bad command line.
bool ParseSetupArguments(const std::vector<std::string>& arguments, SetupArguments* parsed,
                         std::string* error);

}  // namespace demo_setup
