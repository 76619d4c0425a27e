/*
 * Runs one jsoncpp parse and reports a syntax error and a thrown exception alike as false.
 */
#include "platform/json_text.h"

#include <exception>
#include <memory>

namespace platform {

bool ParseJsonText(const Json::CharReaderBuilder& builder, const std::string& text,
                   Json::Value* value) {
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // Receives the parser's messages, which are dropped on return.
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), value, &errors);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace platform
