// PropertyTable: the attributes one control class understands, each bound to the
// setter it calls. A class looks its own table up first and hands the rest to its
// base class, so attribute parsing lives in one table per class. Immutable after
// construction; tables are function-local statics, thread-safe to read.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ui {

template <class T>
class PropertyTable {
 public:
  using Setter = void (*)(T&, const std::string&);

  PropertyTable(std::initializer_list<std::pair<const char*, Setter>> entries) {
    for (const auto& [name, setter] : entries) setters_.emplace(name, setter);
  }

  // True when `name` belongs to this table (the setter has then run).
  bool Apply(T& target, std::string_view name, const std::string& value) const {
    auto it = setters_.find(std::string(name));
    if (it == setters_.end()) return false;
    it->second(target, value);
    return true;
  }

 private:
  std::unordered_map<std::string, Setter> setters_;
};

}  // namespace ui
