#include "platform/assets/content_errors.h"

#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace game {

std::string ContentError::Line() const {
  return pointer.empty() ? file + ": " + message : file + "#" + pointer + ": " + message;
}

void ContentErrors::Add(std::string file, std::string pointer, std::string message) {
  ContentError e{std::move(file), std::move(pointer), std::move(message)};
  Log::Error(e.Line());
  _errors.push_back(std::move(e));
}

std::string JsonPointerAppend(std::string_view pointer, std::string_view token) {
  std::string out(pointer);
  out += '/';
  for (char c : token) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string JsonPointerAppend(std::string_view pointer, std::size_t index) {
  return std::string(pointer) + "/" + std::to_string(index);
}

std::string JsonKindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return "the string " + JsonShortText(value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + JsonShortText(value);
    case Json::value_t::array:
      return "an array of " + std::to_string(value.size());
    case Json::value_t::object:
      return "an object";
    default:
      return "an unreadable value";
  }
}

std::string JsonShortText(const Json& value) {
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

void AssetLoadContext::Error(std::string_view pointer, std::string message) {
  ++_count;
  _errors.Add(_file, std::string(pointer), std::move(message));
}

void AssetLoadContext::Expected(std::string_view pointer, std::string_view what, const Json& got) {
  Error(pointer, fmt::format("expected {}, got {}", what, JsonKindName(got)));
}

// Reads and parses a content file; null (with the error reported) when it cannot be read.
std::unique_ptr<Json> ReadJsonFile(const std::filesystem::path& path, const std::string& shownName,
                                   ContentErrors& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.Add(shownName, "", "cannot read the file");
    return nullptr;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  try {
    return std::make_unique<Json>(Json::parse(text));
  } catch (const Json::parse_error& e) {
    // Line and column of the failing byte, counted here so the message does not depend on the library's wording.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    errors.Add(shownName, "", fmt::format("expected valid JSON, malformed at line {}, column {}", line, column));
    return nullptr;
  }
}

}  // namespace game
