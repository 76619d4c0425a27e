// Resources: the executable's embedded resources by (type, id), as Windows keeps
// them ("ZIPRES"/138 is the skin archive, "ICON"/143 the program icon).
//
// The build links a generated table into the executable; a binary without one
// has no resources. Tests may build a Resources over their own entries.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ResourceEntry {
  const char* type;
  int id;
  const unsigned char* begin;
  const unsigned char* end;
};

inline constexpr const char* kSkinResourceType = "ZIPRES";
inline constexpr int kSkinResourceId = 138;
inline constexpr const char* kIconResourceType = "ICON";
inline constexpr int kIconResourceId = 143;

class Resources {
 public:
  explicit Resources(std::vector<ResourceEntry> entries) : entries_(std::move(entries)) {}
  // The table linked into this executable (empty when none was linked).
  static std::vector<ResourceEntry> LinkedTable();

  // Bytes of the resource; empty when it does not exist (type compared exactly).
  std::span<const unsigned char> Find(std::string_view type, int id) const;

 private:
  std::vector<ResourceEntry> entries_;
};

// Defined by the generated table of an executable that embeds resources; a weak
// empty default stands in otherwise.
std::vector<ResourceEntry> LinkedResourceTable();

}  // namespace platform
