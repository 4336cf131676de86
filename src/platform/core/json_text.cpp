/*
 * Scans JSON text before it is parsed and turns byte offsets into readable positions. The checks
 * run from cheap to costly, size, then NUL, then nesting, and the first one broken fills the error
 * and ends the check.
 */
#include "platform/core/json_text.h"

#include <fmt/format.h>

#include <cstring>

namespace game {

int JsonNestingDepth(std::string_view text, int limit, std::size_t* where) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Brackets inside a string do not count. The escape flag keeps an escaped quote from ending
    // the string too early.
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // With limit 2, the text [[[ stops at byte 2 and returns 3, so a result above the limit
      // means the scan was cut short.
      if (deepest > limit) {
        if (where) *where = i;
        break;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket at depth 0 is ignored; bracket kinds are not matched, which is
      // left to the parser.
      --depth;
    }
  }
  return deepest;
}

bool CheckJsonTextLimits(std::string_view text, const JsonTextLimits& limits, JsonTextError& error) {
  error = {};
  if (text.size() > limits.maxBytes) {
    error.message = fmt::format("expected at most {} bytes of JSON, got {}", limits.maxBytes, text.size());
    return false;
  }
  // The parser stops at a NUL and would take what follows it for the end of the text.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    error.message = "expected text, got a NUL byte";
    error.byte = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    error.hasByte = true;
    return false;
  }
  std::size_t where = 0;
  if (JsonNestingDepth(text, limits.maxDepth, &where) > limits.maxDepth) {
    error.message = fmt::format("expected arrays and objects nested at most {} deep", limits.maxDepth);
    error.byte = where;
    error.hasByte = true;
    return false;
  }
  return true;
}

std::string JsonTextPosition(std::string_view text, std::size_t byte) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fmt::format("line {}, column {}", line, column);
}

}  // namespace game
