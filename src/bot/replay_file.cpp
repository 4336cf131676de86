#include "bot/replay_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace game {
namespace {

constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void Fnv(std::uint64_t& h, const char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= kFnvPrime;
  }
}

void HashFile(std::uint64_t& h, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) Fnv(h, buffer, static_cast<std::size_t>(in.gcount()));
}

std::string Quote(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

const char* EventWord(InputEventKind kind) {
  switch (kind) {
    case InputEventKind::PointerDown:
      return "down";
    case InputEventKind::PointerMove:
      return "move";
    case InputEventKind::PointerUp:
      return "up";
    case InputEventKind::KeyDown:
      return "keydown";
    case InputEventKind::KeyUp:
      return "keyup";
    case InputEventKind::FocusLost:
      return "blur";
  }
  return "?";
}

// Reads one JSON string at the front of `rest` and drops it (and the space after it).
bool TakeQuoted(std::string_view& rest, std::string& out) {
  if (rest.empty() || rest[0] != '"') return false;
  std::size_t i = 1;
  for (; i < rest.size(); ++i) {
    if (rest[i] == '\\')
      ++i;
    else if (rest[i] == '"')
      break;
  }
  if (i >= rest.size()) return false;
  try {
    out = nlohmann::json::parse(rest.substr(0, i + 1)).get<std::string>();
  } catch (const std::exception&) {
    return false;
  }
  rest.remove_prefix(std::min(rest.size(), i + 2));
  return true;
}

bool ParseFrame(std::istringstream& words, ReplayFile::Frame& frame) {
  std::string word;
  if (!(words >> word)) return false;
  char* end = nullptr;
  frame.deltaSeconds = std::strtof(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || !(frame.deltaSeconds >= 0.0f)) return false;
  while (words >> word) {
    InputEvent e{InputEventKind::PointerMove};
    // A finger's pointer events carry this in front of their word.
    if (word.starts_with("finger-")) {
      e.touch = true;
      word.erase(0, std::string_view("finger-").size());
      if (word != "down" && word != "move" && word != "up") return false;
    }
    if (word == "down" || word == "move" || word == "up") {
      e.kind = word == "down" ? InputEventKind::PointerDown
               : word == "up" ? InputEventKind::PointerUp
                              : InputEventKind::PointerMove;
      if (!(words >> e.position.x >> e.position.y)) return false;
    } else if (word == "blur") {
      e.kind = InputEventKind::FocusLost;
    } else if (word == "keydown" || word == "keyup") {
      e.kind = word == "keydown" ? InputEventKind::KeyDown : InputEventKind::KeyUp;
      if (!(words >> e.key) || e.key < 0 || e.key > 127) return false;
    } else {
      return false;
    }
    frame.events.push_back(e);
  }
  return true;
}

}  // namespace

std::string HexHash(std::uint64_t hash) { return fmt::format("{:016x}", hash); }

std::uint64_t HashContentFolder(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  std::uint64_t h = kFnvOffset;
  for (const auto& f : files) {
    const std::string rel = std::filesystem::relative(f, dir, ec).generic_string();
    Fnv(h, rel.data(), rel.size() + 1);
    HashFile(h, f);
  }
  return h;
}

std::uint64_t HashRunningExecutable() {
  std::uint64_t h = kFnvOffset;
  HashFile(h, "/proc/self/exe");
  return h;
}

std::string ReplayFile::ToText() const {
  std::string out = fmt::format("teleport-blade-replay {}\nbuild {}\ncontent {}\nseed {}\nscene {}\nscreen {} {}\n",
                                kVersion, build, content, seed, scene.empty() ? "-" : scene, screenWidth, screenHeight);
  for (const auto& p : prefs)
    out += p.isInt ? fmt::format("pref int {} {}\n", Quote(p.key), p.number)
                   : fmt::format("pref str {} {}\n", Quote(p.key), Quote(p.text));
  char delta[64];
  for (const Frame& f : frames) {
    std::snprintf(delta, sizeof delta, "%a", static_cast<double>(f.deltaSeconds));
    out += "f ";
    out += delta;
    for (const InputEvent& e : f.events) {
      if (e.kind == InputEventKind::FocusLost)
        out += " blur";
      else if (e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp)
        out += fmt::format(" {} {}", EventWord(e.kind), e.key);
      else
        out +=
            fmt::format(" {}{} {:.9g} {:.9g}", e.touch ? "finger-" : "", EventWord(e.kind), e.position.x, e.position.y);
    }
    out += '\n';
  }
  out += fmt::format("end {}\n", frames.size());
  return out;
}

std::optional<ReplayFile> ReplayFile::Parse(std::string_view text, std::string& error) {
  ReplayFile r;
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  bool ended = false, headerSeen = false;
  auto fail = [&](const std::string& why) {
    error = fmt::format("line {}: {}", number, why);
    return std::nullopt;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty()) continue;
    if (ended) return fail("text after the end line");
    std::istringstream words(line);
    std::string head;
    words >> head;
    if (!headerSeen) {
      int version = 0;
      if (head != "teleport-blade-replay" || !(words >> version)) return fail("not a replay file");
      if (version != kVersion) return fail(fmt::format("replay version {} (this build reads {})", version, kVersion));
      headerSeen = true;
    } else if (head == "build") {
      words >> r.build;
    } else if (head == "content") {
      words >> r.content;
    } else if (head == "seed") {
      if (!(words >> r.seed)) return fail("bad seed");
    } else if (head == "scene") {
      words >> r.scene;
      if (r.scene == "-") r.scene.clear();
    } else if (head == "screen") {
      if (!(words >> r.screenWidth >> r.screenHeight) || r.screenWidth < 16 || r.screenHeight < 16 ||
          r.screenWidth > 8192 || r.screenHeight > 8192)
        return fail("bad screen size");
    } else if (head == "pref") {
      std::string kind;
      words >> kind;
      std::string_view rest(line);
      rest.remove_prefix(std::min(rest.size(), std::string_view("pref ").size() + kind.size() + 1));
      PrefStore::Value v;
      if (!TakeQuoted(rest, v.key)) return fail("bad pref key");
      if (kind == "int") {
        v.isInt = true;
        char* end = nullptr;
        const std::string numberText(rest);
        const long n = std::strtol(numberText.c_str(), &end, 10);
        if (end == numberText.c_str() || n < INT32_MIN || n > INT32_MAX) return fail("bad pref number");
        v.number = static_cast<int>(n);
      } else if (kind != "str" || !TakeQuoted(rest, v.text)) {
        return fail("bad pref value");
      }
      r.prefs.push_back(std::move(v));
    } else if (head == "f") {
      Frame f;
      if (!ParseFrame(words, f)) return fail("bad frame");
      r.frames.push_back(std::move(f));
    } else if (head == "end") {
      std::size_t count = 0;
      if (!(words >> count) || count != r.frames.size()) return fail("frame count does not match the end line");
      ended = true;
    } else {
      return fail("unknown line \"" + head + "\"");
    }
  }
  if (!headerSeen) return fail("empty file");
  if (!ended) return fail("the file ends before its end line (cut short?)");
  return r;
}

}  // namespace game
