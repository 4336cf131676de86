#pragma once
// ContentErrors: the problems found while loading content files. Each is written to the log as one
// line naming the file (relative to the assets folder), the JSON pointer and what was expected:
//
//   templates/enemy.json#/children/3/components/1/RadiusRange: expected a number, got the string "2"
//
// AssetLoadContext is what a loader gets: the file being read, where to report, and the registry
// to resolve references against.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace game {

using Json = nlohmann::ordered_json;

class Assets;

struct ContentError {
  std::string file;      // relative to the assets folder ("templates/enemy.json")
  std::string pointer;   // JSON pointer into the file; empty for the whole file
  std::string message;   // what was expected, and what was found
  bool warning = false;  // content that loads, but that a player cannot finish
  // "file#pointer: message", or "file: message" for the whole file; "warning: " before a warning's
  // message.
  std::string Line() const;
};

class ContentErrors {
 public:
  // Records an error and writes its line to the log.
  void Add(std::string file, std::string pointer, std::string message);
  const std::vector<ContentError>& all() const { return _errors; }
  std::size_t count() const { return _errors.size(); }
  bool empty() const { return _errors.empty(); }
  void Clear() {
    _errors.clear();
    _warnings.clear();
  }
  // Records a warning (the content check's: a level no player can win) and writes its line to the
  // log. Warnings are kept apart: they fail the content check but leave the asset loaded.
  void AddWarning(std::string file, std::string pointer, std::string message);
  const std::vector<ContentError>& warnings() const { return _warnings; }

 private:
  std::vector<ContentError> _errors;
  std::vector<ContentError> _warnings;
};

// "/a" + "b/c" -> "/a/b~1c" (JSON pointer escaping).
std::string JsonPointerAppend(std::string_view pointer, std::string_view token);
std::string JsonPointerAppend(std::string_view pointer, std::size_t index);
// How a JSON value reads in a message: "the string \"x\"", "the number 2", "null", ...
std::string JsonKindName(const Json& value);
// The text of a JSON value for a message, shortened to about 40 characters.
std::string JsonShortText(const Json& value);

// Reads a content file whole into `text`; false with `why` set when it is not a regular file
// (a folder, a symbolic-link loop), cannot be read, or is larger than content may be.
bool ReadContentText(const std::filesystem::path& path, std::string& text, std::string& why);
// Parses a content file's text within the limits of every JSON read (size, NUL bytes, nesting);
// null, with one error for `shownName`, when it is not valid JSON (the error gives the line and column).
std::unique_ptr<Json> ParseContentJson(std::string_view text, const std::string& shownName, ContentErrors& errors);
// Reads and parses a content file; null, with one error for `shownName`, when it cannot be read or
// is not valid JSON.
std::unique_ptr<Json> ReadJsonFile(const std::filesystem::path& path, const std::string& shownName,
                                   ContentErrors& errors);

// What one loader call needs: the file, the error sink and the registry. Lives for one file.
class AssetLoadContext {
 public:
  AssetLoadContext(Assets& assets, ContentErrors& errors, std::string file)
      : _assets(assets), _errors(errors), _file(std::move(file)) {}

  Assets& assets() const { return _assets; }
  const std::string& file() const { return _file; }
  // Reports an error at `pointer` of this file.
  void Error(std::string_view pointer, std::string message);
  // Fails this file's asset without a line of its own: what it needs failed, and that was reported.
  void FailAfterReportedCause() {
    ++_count;
    _failedAfterReportedCause = true;
  }
  bool failedAfterReportedCause() const { return _failedAfterReportedCause; }
  // "expected <what>, got <the value>" at `pointer`.
  void Expected(std::string_view pointer, std::string_view what, const Json& got);
  // Errors reported through this context so far.
  int errorCount() const { return _count; }

 private:
  Assets& _assets;
  ContentErrors& _errors;
  std::string _file;
  int _count = 0;
  bool _failedAfterReportedCause = false;
};

}  // namespace game
