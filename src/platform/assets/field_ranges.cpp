/*
 * Holds the number ranges that content fields must keep to, in one map keyed by owner and path
 * joined with '#'. Registration writes an entry, and a lookup starts at the field's full path and
 * shortens it until some entry matches. The range then words its own demand for the error message.
 */
#include "platform/assets/field_ranges.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

namespace game {
namespace {

std::string Key(std::string_view owner, std::string_view path) {
  std::string key(owner);
  key += '#';
  key += path;
  return key;
}

// An object's placement is read under the owner "Transform"; its bounds are the host's own.
std::map<std::string, NumberRange, std::less<>>& Ranges() {
  static std::map<std::string, NumberRange, std::less<>> ranges = {
      {Key("Transform", "position"), NumberRange::Between(-kMaxContentDistance, kMaxContentDistance)},
      {Key("Transform", "scale"), NumberRange::Between(-kMaxContentScale, kMaxContentScale)},
  };
  return ranges;
}

}  // namespace

std::string NumberRange::Describe() const {
  // An infinite bound counts as absent. The cases run from both bounds to none, and each relies on
  // the ones before it having returned: Above(0) gives "a number above 0", AtLeast(0) "a number of
  // 0 or more".
  const bool low = std::isfinite(min), high = std::isfinite(max);
  if (low && high && !aboveMin) return fmt::format("a number from {} to {}", min, max);
  if (low && high) return fmt::format("a number above {}, at most {}", min, max);
  if (low && aboveMin) return fmt::format("a number above {}", min);
  if (low) return fmt::format("a number of {} or more", min);
  if (high) return fmt::format("a number of at most {}", max);
  return "a finite number";
}

void FieldRanges::Register(std::string owner, std::string path, NumberRange range) {
  Ranges()[Key(owner, path)] = range;
}

const NumberRange* FieldRanges::Find(std::string_view owner, std::string_view path) {
  const auto& ranges = Ranges();
  if (ranges.empty()) return nullptr;
  std::string key = Key(owner, path);
  // Length of the owner and its '#'. Shortening stops there, so a range cannot be found under the
  // bare owner, and a '/' inside the owner's name is not taken for a path separator.
  const std::size_t ownerPart = owner.size() + 1;
  // The field itself, then each record or list around it, innermost first.
  while (key.size() > ownerPart) {
    // For the path "bursts/time" this tries "bursts/time", then "bursts", then gives up. The
    // pointer returned stays valid when other ranges are added, as map entries do not move.
    if (auto it = ranges.find(key); it != ranges.end()) return &it->second;
    const auto slash = key.rfind('/');
    key.resize(slash == std::string::npos || slash < ownerPart ? ownerPart : slash);
  }
  return nullptr;
}

}  // namespace game
