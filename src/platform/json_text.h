// JSON text from disk or from callers, read without exceptions: jsoncpp throws on
// nesting beyond its reader's stack limit, which would end the process.
#pragma once

#include <json/json.h>

#include <string>

namespace platform {

// Parses `text` with `builder`'s settings into `value`; false when it is not JSON
// (including nesting too deep to read).
bool ParseJsonText(const Json::CharReaderBuilder& builder, const std::string& text,
                   Json::Value* value);

}  // namespace platform
