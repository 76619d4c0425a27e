// FontTable: the fonts a window declares with <Font id=… name=… size=…/>.
//
// Ids are the numbers of the layout; one font may be the default (default="true",
// else the first declared). Looking up an id that does not exist gives the default
// font and a log line once per id. Sizes are em heights in pixels. The table also
// names the language the window's texts are in, which picks between the regional
// glyph forms a font has for one character (Chinese, Japanese and Korean). Main
// thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

namespace ui {

struct FontSpec {
  std::string family = "Tahoma";  // UTF-8
  int size = 12;                  // pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontSpec&) const = default;
};

class FontTable {
 public:
  void Add(int id, const FontSpec& font, bool isDefault);
  bool Has(int id) const { return fonts_.count(id) != 0; }
  // The font of `id`; -1 (or an unknown id) gives the default font.
  const FontSpec& Get(int id) const;
  const FontSpec& Default() const;
  // A language tag such as "zh-CN"; empty: the user's locale decides.
  void SetLanguage(std::string tag) { language_ = std::move(tag); }
  const std::string& language() const { return language_; }

 private:
  std::map<int, FontSpec> fonts_;
  int defaultId_ = -1;
  FontSpec fallback_;
  mutable std::set<int> reported_;
  std::string language_;
};

}  // namespace ui
