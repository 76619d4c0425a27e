/*
 * Finds embedded resources by a linear search over a table of byte ranges.
 */
#include "platform/resources.h"

namespace platform {

__attribute__((weak)) std::vector<ResourceEntry> LinkedResourceTable() { return {}; }

std::vector<ResourceEntry> Resources::LinkedTable() { return LinkedResourceTable(); }

std::span<const unsigned char> Resources::Find(std::string_view type, int id) const {
  for (const ResourceEntry& entry : entries_) {
    // The first match wins; entries with a null start or reversed range are skipped.
    if (entry.id == id && type == entry.type && entry.begin && entry.end >= entry.begin) {
      return {entry.begin, static_cast<size_t>(entry.end - entry.begin)};
    }
  }
  return {};
}

}  // namespace platform
