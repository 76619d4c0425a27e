/*
 * Parses an image string from left to right. A text without '=' is a bare file name; otherwise
 * NextPair cuts off one pair at a time, advancing a position kept by Parse, and ApplyPair stores
 * it in the descriptor. A rectangle, colour or number that fails to parse leaves its field as it
 * was, and a later valid pair overrides an earlier one with the same key.
 */
#include "ui/image_descriptor.h"

#include <algorithm>

#include "platform/diag_log.h"

namespace ui {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the next key='value' pair from `text` at `*pos`; false at the end or on a
// malformed pair (the rest is then ignored).
bool NextPair(const std::string& text, size_t* pos, std::string* key, std::string* value) {
  size_t i = *pos;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i >= text.size()) return false;
  size_t eq = text.find('=', i);
  if (eq == std::string::npos || eq + 1 >= text.size()) return false;
  *key = AsciiLower(text.substr(i, eq - i));
  // Blanks before '=' are dropped with the key, so "file ='a.png'" is read as file.
  key->erase(std::remove_if(key->begin(), key->end(), IsBlank), key->end());
  char quote = text[eq + 1];
  // The quote must follow '=' directly: "file= 'a.png'" ends the parsing here, and pairs already
  // read are kept.
  if (quote != '\'' && quote != '"') return false;
  // Only the kind of quote that opened the value closes it, so a value in double quotes may
  // contain an apostrophe.
  size_t close = text.find(quote, eq + 2);
  if (close == std::string::npos) return false;
  *value = text.substr(eq + 2, close - eq - 2);
  *pos = close + 1;
  return true;
}

void ApplyRect(const std::string& key, const std::string& value, std::optional<Rect>* out) {
  Rect r;
  if (ParseRect(value, &r)) {
    *out = r;
  } else {
    LOG(INFO) << " Image string: bad " << key << " '" << value << "'";
  }
}

void ApplyPair(const std::string& key, const std::string& value, ImageDescriptor* descriptor) {
  if (key == "file" || key == "res") {
    descriptor->file = value;
  } else if (key == "source") {
    ApplyRect(key, value, &descriptor->source);
  } else if (key == "dest") {
    ApplyRect(key, value, &descriptor->dest);
  } else if (key == "corner") {
    // The corner field is not optional, so a temporary shows whether the parse succeeded and a bad
    // value does not reset the insets.
    std::optional<Rect> corner;
    ApplyRect(key, value, &corner);
    if (corner) descriptor->corner = *corner;
  } else if (key == "mask") {
    Color c;
    if (ParseColor(value, &c)) {
      descriptor->mask = c;
    } else {
      LOG(INFO) << " Image string: bad mask '" << value << "'";
    }
  } else if (key == "fade") {
    int fade = 255;
    // Out-of-range numbers are clamped: 300 becomes 255 and -5 becomes 0.
    if (ParseInt(value, &fade)) descriptor->fade = std::clamp(fade, 0, 255);
  } else if (key == "hole") {
    descriptor->hole = ParseBool(value);
  } else if (key == "xtiled") {
    descriptor->xtiled = ParseBool(value);
  } else if (key == "ytiled") {
    descriptor->ytiled = ParseBool(value);
  } else {
    LOG(INFO) << " Image string: unknown key '" << key << "'";
  }
}

}  // namespace

ImageDescriptor ImageDescriptor::Parse(const std::string& text) {
  ImageDescriptor descriptor;
  // A file name that itself contains '=' has to be written as a pair, as in file='a=b.png'.
  if (text.find('=') == std::string::npos) {
    descriptor.file = text;
    return descriptor;
  }
  size_t pos = 0;
  std::string key, value;
  while (NextPair(text, &pos, &key, &value)) ApplyPair(key, value, &descriptor);
  return descriptor;
}

}  // namespace ui
