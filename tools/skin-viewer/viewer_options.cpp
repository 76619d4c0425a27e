#include "viewer_options.h"

namespace viewer {

const char* const kUsage =
    "usage: skin-viewer [--skin DIR | --archive ZIP] --layout FILE [--language FILE]\n"
    "                   [--text-language TAG] [--set CONTROL.PROPERTY=VALUE]... [--png OUT.png]\n";

namespace {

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

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (i + 1 >= args.size()) {
      *error = "missing value after " + flag;
      return false;
    }
    const std::string& value = args[++i];
    if (flag == "--skin") {
      options->skinDir = value;
    } else if (flag == "--archive") {
      options->archive = value;
    } else if (flag == "--layout") {
      options->layout = value;
    } else if (flag == "--language") {
      options->language = value;
    } else if (flag == "--text-language") {
      options->textLanguage = value;
    } else if (flag == "--png") {
      options->png = value;
    } else if (flag == "--set") {
      Setting setting;
      if (!ParseSetting(value, &setting)) {
        *error = "bad setting '" + value + "' (CONTROL.PROPERTY=VALUE)";
        return false;
      }
      options->settings.push_back(setting);
    } else {
      *error = "unknown option " + flag;
      return false;
    }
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
