/*
 * Maps each tag name to its index in a process-wide list, adding unknown names on construction, so
 * equal names get equal ids.
 */
#include "platform/core/tag_id.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace game {
namespace {

struct TagTable {
  std::deque<std::string> names;  // stable addresses for the map's keys
  std::unordered_map<std::string_view, std::uint32_t> ids;
};

TagTable& Table() {
  static TagTable t = [] {
    TagTable seeded;
    seeded.names.emplace_back("Untagged");  // id 0, what TagId() stands for
    seeded.ids.emplace(seeded.names.back(), 0);
    return seeded;
  }();
  return t;
}

}  // namespace

TagId::TagId(std::string_view name) {
  TagTable& t = Table();
  if (auto it = t.ids.find(name); it != t.ids.end()) {
    _value = it->second;
    return;
  }
  // Taken before the append, so it is the new name's index.
  _value = static_cast<std::uint32_t>(t.names.size());
  t.names.emplace_back(name);
  // Keyed on the stored copy, since the map keeps only a view and the caller's text may not last.
  t.ids.emplace(t.names.back(), _value);
}

std::string_view TagId::name() const { return Table().names[_value]; }

}  // namespace game
