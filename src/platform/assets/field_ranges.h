#pragma once
// FieldRanges: the numbers content may hold. Every number the field reader takes from content is
// finite as the field's own type (1e39 is a finite double but no float); a field with a range
// registered here must also lie inside it. Anything else is an error naming the file, the JSON
// pointer and the value, like every other content error:
//
//   levels/Level3.json#/children/2/scale/0: expected a number from -10000 to 10000, got the number 1e+30
//
// Ranges are registered by the module that owns the fields, next to its types, under the owner's
// name (a component type, "Transform" for an object's placement) and the field's path below it:
// field names joined by '/', list indices left out ("bursts/time"). A range on a record, a list or
// a vector holds for every number inside it.

#include <limits>
#include <string>
#include <string_view>

namespace game {

struct NumberRange {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool aboveMin = false;  // min itself is outside ("above 0")

  static NumberRange Between(double lo, double hi) { return {lo, hi, false}; }
  static NumberRange AtLeast(double lo, double hi = std::numeric_limits<double>::infinity()) { return {lo, hi, false}; }
  static NumberRange Above(double lo, double hi = std::numeric_limits<double>::infinity()) { return {lo, hi, true}; }

  bool Contains(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
  // What the range asks for, for messages: "a number from 0 to 3600", "a number above 0, at most 1".
  std::string Describe() const;
};

// Bounds the game's content keeps to, shared by the ranges of many fields.
inline constexpr double kMaxContentDistance = 100000;  // world units: positions, reaches, ranges
inline constexpr double kMaxContentScale = 10000;      // scale factors of an object
inline constexpr double kMaxContentSeconds = 3600;     // durations, delays, cool-downs, periods
inline constexpr double kMaxContentSpeed = 10000;      // world units (or degrees) per second

class FieldRanges {
 public:
  // Sets the range of `path` below `owner`; registering the same pair again replaces it.
  static void Register(std::string owner, std::string path, NumberRange range);
  // The range of `path` below `owner`, or of the nearest record, list or vector holding it; null
  // when there is none (the number need only be finite).
  static const NumberRange* Find(std::string_view owner, std::string_view path);
};

}  // namespace game
