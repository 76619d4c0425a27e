// ConfigureFileLabels: the labels of configure/configure.xml (a layout fragment of
// the skin archive: UTF-8 with a byte-order mark, one Label per key with `name`
// and `text` attributes) as a LabelSource.
//
// Built once from the file text; immutable afterwards, so any thread may read it.
// A name that occurs twice keeps its first label, as a control lookup by name finds
// the first control.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "config/label_source.h"
#include "platform/resources.h"

class ConfigureFileLabels : public LabelSource {
 public:
  // The archive path of the configuration file.
  static constexpr const char* kEntryName = "configure/configure.xml";

  // nullptr (and a log line) when the text is not well-formed XML.
  static std::unique_ptr<ConfigureFileLabels> FromXml(const std::string& fileText);
  // From the skin archive ("ZIPRES"/138) of `resources`; nullptr (and a log line)
  // when the archive or its configuration entry is missing or unreadable.
  static std::unique_ptr<ConfigureFileLabels> FromSkin(const platform::Resources& resources);

  bool labelText(const std::wstring& name, std::wstring* text) const override;

 private:
  ConfigureFileLabels() = default;
  std::map<std::wstring, std::wstring> labels_;
};
