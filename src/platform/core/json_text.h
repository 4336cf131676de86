#pragma once
// Reading JSON text that may be hostile (content files that players edit, stored rows): the text is
// checked for size, NUL bytes and nesting depth before it is parsed, and every exception of the
// parser (malformed text, a number beyond a double's range) becomes an error. The parser and every
// recursive walk over a document (copies, dumps, comparisons) stay bounded by the depth limit.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct JsonTextLimits {
  std::size_t maxBytes = 8u << 20;  // content files are a few kilobytes; 8 MiB leaves room for big levels
  int maxDepth = 128;               // arrays and objects inside each other; the game's deepest is 17
};

// Why a text did not parse: a message without a location, and the byte it concerns (0-based).
struct JsonTextError {
  std::string message;
  std::size_t byte = 0;
  bool hasByte = false;
};

// The deepest nesting of arrays and objects in `text`, counted outside strings; stops counting once
// past `limit` and sets `where` to the byte that went past it.
int JsonNestingDepth(std::string_view text, int limit, std::size_t* where = nullptr);

// Checks `text` against the limits before parsing; false with `error` set when it breaks one.
bool CheckJsonTextLimits(std::string_view text, const JsonTextLimits& limits, JsonTextError& error);

// "line L, column C" of byte `byte` of `text` (both from 1).
std::string JsonTextPosition(std::string_view text, std::size_t byte);

// Parses `text` as one JSON document within `limits`; nullopt with `error` set otherwise. Never throws.
template <class JsonT>
std::optional<JsonT> ParseJsonText(std::string_view text, JsonTextError& error, const JsonTextLimits& limits = {}) {
  if (!CheckJsonTextLimits(text, limits, error)) return std::nullopt;
  try {
    return JsonT::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    error.message = "expected valid JSON";
    error.byte = e.byte > 0 ? e.byte - 1 : 0;
    error.hasByte = true;
  } catch (const nlohmann::json::out_of_range&) {
    error.message = "expected valid JSON, a number is beyond the range of a double";
  } catch (const std::exception& e) {
    error.message = std::string("expected valid JSON (") + e.what() + ")";
  }
  return std::nullopt;
}

}  // namespace game
