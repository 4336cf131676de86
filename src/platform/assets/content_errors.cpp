/*
 * Collects and words the problems found in content files, and reads those files as JSON within
 * fixed limits. A reader passes its text to the parser, and either step failing leaves one entry
 * in ContentErrors and a null result. A loader reports through its AssetLoadContext, which adds
 * the file name and keeps a count of its own.
 */
#include "platform/assets/content_errors.h"

#include <fstream>

#include "platform/core/json_text.h"
#include "platform/core/log.h"

namespace game {

// The '#' appears only with a pointer, so a problem of the whole file reads "a.json: text" and one
// inside it "a.json#/x: text".
std::string ContentError::Line() const {
  const std::string text = warning ? "warning: " + message : message;
  return pointer.empty() ? file + ": " + text : file + "#" + pointer + ": " + text;
}

void ContentErrors::Add(std::string file, std::string pointer, std::string message) {
  ContentError e{std::move(file), std::move(pointer), std::move(message)};
  // The line is logged before the entry is moved into the list, since the move may leave its
  // strings empty.
  Log::Error(e.Line());
  _errors.push_back(std::move(e));
}

void ContentErrors::AddWarning(std::string file, std::string pointer, std::string message) {
  ContentError e{std::move(file), std::move(pointer), std::move(message), true};
  Log::Error(e.Line());
  _warnings.push_back(std::move(e));
}

std::string JsonPointerAppend(std::string_view pointer, std::string_view token) {
  std::string out(pointer);
  out += '/';
  // One pass over the characters, so a '~' written as part of an escape is not escaped again: the
  // token "a~1" becomes "/a~01", which reads back as "a~1".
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
      // Booleans and null are given bare, while strings and numbers also name their kind, so the
      // string "2" and the number 2 read differently in a message.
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
  // A text of up to 40 bytes stays whole; a longer one keeps 37 and gains three dots, 40 in all.
  // The quotes of a string count too.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

void AssetLoadContext::Error(std::string_view pointer, std::string message) {
  // Counted here as well as in the shared list, because that list may hold other files' entries,
  // and FailAfterReportedCause raises the count without adding one.
  ++_count;
  _errors.Add(_file, std::string(pointer), std::move(message));
}

void AssetLoadContext::Expected(std::string_view pointer, std::string_view what, const Json& got) {
  Error(pointer, fmt::format("expected {}, got {}", what, JsonKindName(got)));
}

bool ReadContentText(const std::filesystem::path& path, std::string& text, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The overload with an error code reports a failure through `ec` instead of throwing. Links are
  // followed, so the type tested below is that of the target.
  const fs::file_status status = fs::status(path, ec);
  if (ec) {
    why = fmt::format("cannot read the file ({})", ec.message());
    return false;
  }
  if (fs::is_directory(status)) {
    why = "expected a file, found a folder";
    return false;
  }
  // Tested before the file is opened, since opening a pipe could block until something writes to
  // it.
  if (!fs::is_regular_file(status)) {
    why = "expected a file, found something else (a device or a pipe)";
    return false;
  }
  const JsonTextLimits limits;
  const std::uintmax_t size = fs::file_size(path, ec);
  // A size that cannot be measured is no failure here: the bounded read below still applies the
  // limit.
  if (!ec && size > limits.maxBytes) {
    why = fmt::format("expected at most {} bytes, the file has {}", limits.maxBytes, size);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read the file";
    return false;
  }
  // At most one byte past the limit is read, in case the file grew since it was measured.
  text.resize(limits.maxBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cut to the bytes really read. A file shorter than the buffer ends the read with the end and
  // fail flags set, which is normal, so only bad() counts as a read error.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    why = "cannot read the file";
    return false;
  }
  if (text.size() > limits.maxBytes) {
    why = fmt::format("expected at most {} bytes, the file has more", limits.maxBytes);
    return false;
  }
  return true;
}

std::unique_ptr<Json> ParseContentJson(std::string_view text, const std::string& shownName, ContentErrors& errors) {
  JsonTextError error;
  auto json = ParseJsonText<Json>(text, error);
  if (json) return std::make_unique<Json>(std::move(*json));
  // Line and column are counted here so the message does not depend on the library's wording.
  if (error.hasByte)
    errors.Add(shownName, "",
               error.message == "expected valid JSON"
                   ? fmt::format("{}, malformed at {}", error.message, JsonTextPosition(text, error.byte))
                   : fmt::format("{} (at {})", error.message, JsonTextPosition(text, error.byte)));
  else
    errors.Add(shownName, "", error.message);
  return nullptr;
}

std::unique_ptr<Json> ReadJsonFile(const std::filesystem::path& path, const std::string& shownName,
                                   ContentErrors& errors) {
  std::string text, why;
  if (!ReadContentText(path, text, why)) {
    errors.Add(shownName, "", why);
    return nullptr;
  }
  return ParseContentJson(text, shownName, errors);
}

}  // namespace game
