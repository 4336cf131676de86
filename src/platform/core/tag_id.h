#pragma once
// TagId: a tag name interned as a small number, so comparing tags every frame compares integers.
// Names are interned for the life of the process (the project names a handful of tags).

#include <cstdint>
#include <string_view>

namespace game {

class TagId {
 public:
  // "Untagged", the tag of a new object.
  TagId() = default;
  // The id of `name`, interning it on first use.
  explicit TagId(std::string_view name);
  std::uint32_t value() const { return _value; }
  // The interned name.
  std::string_view name() const;
  friend bool operator==(TagId a, TagId b) { return a._value == b._value; }

 private:
  std::uint32_t _value = 0;
};

}  // namespace game
