/*
 * Maps font ids to specifications; Get falls back to Default, and Default to a plain FontSpec
 * while no font is declared.
 */
#include "ui/font_table.h"

#include "platform/diag_log.h"

namespace ui {

void FontTable::Add(int id, const FontSpec& font, bool isDefault) {
  fonts_[id] = font;
  // A later font marked as default replaces an earlier choice.
  if (isDefault || defaultId_ < 0) defaultId_ = id;
}

const FontSpec& FontTable::Default() const {
  auto it = fonts_.find(defaultId_);
  return it == fonts_.end() ? fallback_ : it->second;
}

const FontSpec& FontTable::Get(int id) const {
  if (id < 0) return Default();
  auto it = fonts_.find(id);
  if (it != fonts_.end()) return it->second;
  if (reported_.insert(id).second) LOG(INFO) << " Font id " << id << " does not exist";
  return Default();
}

}  // namespace ui
