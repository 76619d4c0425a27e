// FontTable: the fonts a window declares with <Font id=… name=… size=…/>.
//
// Ids are the numbers of the layout; one font may be the default (default="true",
// else the first declared). Looking up an id that does not exist gives the default
// font and a log line once per id. Sizes are em heights in pixels. Main thread only.
#pragma once

#include <map>
#include <set>
#include <string>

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

 private:
  std::map<int, FontSpec> fonts_;
  int defaultId_ = -1;
  FontSpec fallback_;
  mutable std::set<int> reported_;
};

}  // namespace ui
