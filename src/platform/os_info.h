// OsInfo: the running system's version record and the user's UI language.
//
// SystemOsInfo reads uname(2), /etc/os-release and LC_ALL / LC_MESSAGES / LANG.
// Tests use a fake with a fixed record and language. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct OsRecord {
  std::string sysname;      // uname: "Linux"
  std::string release;      // uname: kernel release, "6.1.0-18-amd64"
  std::string machine;      // uname: "x86_64"
  std::string prettyName;   // os-release PRETTY_NAME, else NAME, else sysname
  std::string id;           // os-release ID
  std::string versionId;    // os-release VERSION_ID
};

class OsInfo {
 public:
  virtual ~OsInfo() = default;
  virtual OsRecord Record() = 0;
  // The user's UI language as a Windows LANGID (0x0409 when the locale is unknown
  // or "C"/"POSIX").
  virtual uint16_t UiLanguageId() = 0;
};

class SystemOsInfo : public OsInfo {
 public:
  OsRecord Record() override;
  uint16_t UiLanguageId() override;
};

// Parses os-release text (KEY=value lines, values optionally quoted).
OsRecord ParseOsRelease(const std::string& text);
// Maps a locale name ("de_DE.UTF-8", "pt_BR", "zh_TW@euro", "sr_RS@latin") to its
// Windows LANGID: language+territory first, then the language's primary LANGID;
// 0 when the language is unknown.
uint16_t LangIdFromLocale(const std::string& localeName);
// The locale name that decides messages: LC_ALL, else LC_MESSAGES, else LANG (first non-empty).
std::string MessagesLocaleFromEnvironment();

}  // namespace platform
