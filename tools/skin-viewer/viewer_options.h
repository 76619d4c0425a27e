// The skin viewer's command line:
//   skin-viewer [--skin DIR | --archive ZIP] --layout FILE [--language FILE]
//               [--text-language TAG] [--set CONTROL.PROPERTY=VALUE]... [--png OUT.png]
// Without --skin or --archive the skin embedded in the viewer is used. With --png
// the layout is rendered headless into OUT.png; without, it opens in a window.
// Properties: text, visible (true/false), enabled, selected (tab page, combo
// item, or true/false for an option), bkimage, height, width, value (progress);
// "window.width" and "window.height" size the window. --text-language names the
// language of the texts (a tag such as zh-CN), which picks regional glyph forms.
#pragma once

#include <string>
#include <vector>

namespace viewer {

struct Setting {
  std::string control;
  std::string property;
  std::string value;
};

struct Options {
  std::string skinDir;
  std::string archive;
  std::string layout;
  std::string language;
  std::string textLanguage;
  std::string png;
  std::vector<Setting> settings;
  bool help = false;  // --help: print the usage and nothing else
};

// The options of argv[1..argc); false (and `error` set) on a usage error. Uses
// getopt_long, so it is called once per process.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

extern const char* const kUsage;

}  // namespace viewer
