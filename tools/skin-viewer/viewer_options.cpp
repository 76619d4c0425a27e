/*
 * Turns the viewer's argument vector into an Options value, or into a one-line error text for the
 * caller to report. ParseOptions first walks the options, handing each --set value to
 * ParseSetting, and then makes the checks that need the whole line: leftover arguments, a missing
 * layout and two skin sources at once. A repeated option overwrites the earlier value, while
 * settings pile up in command-line order. Options read before an error stay in the result, so it
 * counts only when true comes back.
 */
#include "viewer_options.h"

#include <getopt.h>

namespace viewer {

const char* const kUsage =
    "usage: skin-viewer [--skin DIR | --archive ZIP] --layout FILE [--language FILE]\n"
    "                   [--text-language TAG] [--set CONTROL.PROPERTY=VALUE]... [--png OUT.png]\n";

namespace {

// Splits at the first '=' and then at the last '.' before it, so "list.item.text=a=b" gives
// control "list.item", property "text" and value "a=b". The value may be empty, the two names may
// not.
bool ParseSetting(const std::string& text, Setting* setting) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  std::string target = text.substr(0, eq);
  size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) return false;
  *setting = Setting{target.substr(0, dot), target.substr(dot + 1), text.substr(eq + 1)};
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  static const option kOptions[] = {{"skin", required_argument, nullptr, 's'},
                                    {"archive", required_argument, nullptr, 'a'},
                                    {"layout", required_argument, nullptr, 'l'},
                                    {"language", required_argument, nullptr, 'g'},
                                    {"text-language", required_argument, nullptr, 't'},
                                    {"png", required_argument, nullptr, 'p'},
                                    {"set", required_argument, nullptr, 'e'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {}};
  opterr = 0;  // the error is reported with the usage
  // The lone ":" declares no short options and makes getopt_long return ':' for a missing value
  // instead of '?'.
  for (int opt; (opt = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1;) {
    const std::string value = optarg ? optarg : "";
    switch (opt) {
      case 's':
        options->skinDir = value;
        break;
      case 'a':
        options->archive = value;
        break;
      case 'l':
        options->layout = value;
        break;
      case 'g':
        options->language = value;
        break;
      case 't':
        options->textLanguage = value;
        break;
      case 'p':
        options->png = value;
        break;
      case 'e': {
        Setting setting;
        if (!ParseSetting(value, &setting)) {
          *error = "bad setting '" + value + "' (CONTROL.PROPERTY=VALUE)";
          return false;
        }
        options->settings.push_back(setting);
        break;
      }
      case 'h':
        options->help = true;
        // Returns before the checks below, so --help works without --layout.
        return true;
      case ':':
        *error = std::string("missing value after ") + argv[optind - 1];
        return false;
      default:
        *error = std::string("unknown option ") + argv[optind - 1];
        return false;
    }
  }
  if (optind < argc) {
    *error = std::string("unexpected argument ") + argv[optind];
    return false;
  }
  if (options->layout.empty()) {
    *error = "--layout is required";
    return false;
  }
  if (!options->skinDir.empty() && !options->archive.empty()) {
    *error = "--skin and --archive exclude each other";
    return false;
  }
  return true;
}

}  // namespace viewer
