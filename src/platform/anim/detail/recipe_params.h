/*
 * Reads single optional parameters out of a JSON mesh recipe, checking type and range before
 * anything is stored. A missing key is a success that leaves `out` alone, so the caller sets the
 * default beforehand. `error` may be null, and a later failure overwrites an earlier message.
 */
#pragma once
// Readers for mesh recipe parameters: a wrong value writes "/key: expected ..." to `error`,
// leaves `out` at its default and returns false.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "platform/core/math.h"

namespace game::detail {

inline bool ReadNumber(const nlohmann::json& j, const char* key, float& out, float lo, float hi, std::string* error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  // The type test comes first because get<float>() throws on a non-number. The negated comparisons
  // also reject NaN; both bounds are allowed values.
  if (!v.is_number() || !(v.get<float>() >= lo) || !(v.get<float>() <= hi)) {
    if (error) *error = fmt::format("/{}: expected a number within {} .. {}", key, lo, hi);
    return false;
  }
  out = v.get<float>();
  return true;
}

inline bool ReadColor(const nlohmann::json& j, const char* key, Rgba& out, std::string* error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  // Only the shape is checked here, not the range: a component of 1.5 or -1 is accepted. A missing
  // alpha becomes 1.
  const bool ok = v.is_array() && (v.size() == 3 || v.size() == 4) &&
                  std::all_of(v.begin(), v.end(), [](const auto& e) { return e.is_number(); });
  if (!ok) {
    if (error) *error = fmt::format("/{}: expected a colour [r, g, b] or [r, g, b, a]", key);
    return false;
  }
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
  return true;
}

// One of `choices` (a null-terminated list).
inline bool ReadChoice(const nlohmann::json& j, const char* key, std::string& out,
                       std::initializer_list<const char*> choices, std::string* error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  // The match is exact, case included. A value that is not a string falls through to the same
  // error as an unknown name.
  if (v.is_string())
    for (const char* c : choices)
      if (v.get<std::string>() == c) {
        out = c;
        return true;
      }
  if (error) {
    // Quotes and joins the choices: None and Hair give "None", "Hair".
    std::string list;
    for (const char* c : choices) list += (list.empty() ? "\"" : ", \"") + std::string(c) + "\"";
    *error = fmt::format("/{}: expected one of {}", key, list);
  }
  return false;
}

}  // namespace game::detail
