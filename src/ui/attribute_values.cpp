/*
 * Turns attribute text into typed values. Rectangles and sizes go through ParseInts, which cuts
 * the text at commas and hands the pieces to ParseInt; colours and attribute lists are scanned on
 * their own. Results are built in locals and reach the output pointer only once the text is
 * accepted, so a caller's default survives a bad value.
 */
#include "ui/attribute_values.h"

#include <charconv>

namespace ui {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Exactly `count` comma-separated integers.
bool ParseInts(std::string_view text, size_t count, std::vector<int>* out) {
  std::vector<int> values;
  while (values.size() < count) {
    size_t comma = text.find(',');
    int value = 0;
    // Without a further comma, `comma` is npos and substr takes the whole rest. An empty piece, as
    // in "1,,2", fails in ParseInt.
    if (!ParseInt(text.substr(0, comma), &value)) return false;
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Too few numbers end here: "1,2,3" for a rectangle leaves the loop after the third.
  if (values.size() != count) return false;
  *out = std::move(values);
  return true;
}

}  // namespace

bool ParseBool(std::string_view text) { return text == "true"; }

bool ParseInt(std::string_view text, int* out) {
  text = Trim(text);
  // from_chars takes a leading minus but no plus, so a plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters, as in "12px"; a number too large for int comes back
  // as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  *out = value;
  return true;
}

bool ParseRect(std::string_view text, Rect* out) {
  std::vector<int> v;
  if (!ParseInts(text, 4, &v)) return false;
  *out = Rect{v[0], v[1], v[2], v[3]};
  return true;
}

bool ParseSize(std::string_view text, Size* out) {
  std::vector<int> v;
  if (!ParseInts(text, 2, &v)) return false;
  *out = Size{v[0], v[1]};
  return true;
}

bool ParseColor(std::string_view text, Color* out) {
  text = Trim(text);
  if (text.empty() || text.front() != '#') return false;
  text.remove_prefix(1);
  if (text.size() != 8 && text.size() != 6) return false;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  // "#336699" reads as 0x00336699, which would be invisible; setting the alpha bits gives
  // 0xFF336699.
  if (text.size() == 6) value |= 0xFF000000u;
  out->argb = value;
  return true;
}

std::vector<std::pair<std::string, std::string>> ParseAttributeList(std::string_view list) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (list[i] == ' ' || list[i] == '\t' || list[i] == '\n')) ++i;
    size_t eq = list.find('=', i);
    if (eq == std::string_view::npos || eq + 1 >= list.size()) break;
    char quote = list[eq + 1];
    if (quote != '"' && quote != '\'') break;
    // Only the kind of quote that opened the value closes it, so the other kind may stand inside:
    // a='x "y"' yields x "y".
    size_t close = list.find(quote, eq + 2);
    if (close == std::string_view::npos) break;
    pairs.emplace_back(std::string(Trim(list.substr(i, eq - i))),
                       std::string(list.substr(eq + 2, close - eq - 2)));
    i = close + 1;
  }
  return pairs;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace ui
