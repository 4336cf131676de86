/*
 * Turns a recording into line-based text and back, and hashes the content folder and the running
 * executable. ToText writes the header, the start preferences, one line per frame, an end count
 * and a checksum over all of it. Load reads a bounded part of a file and hands it to Parse, which
 * checks the first two lines, then the size they allow, then the checksum, and only then the
 * remaining lines. A failure returns none with `error` set, never a partly filled recording. What
 * ToText writes and what Parse accepts have to change together.
 */
#include "bot/replay_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/assets/content.h"
#include "platform/input/scripted_input.h"

namespace game {
namespace {

constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The state stays in `h` between calls, so hashing data in pieces gives the same value as hashing
// it joined. The unsigned cast keeps bytes above 127 from sign-extending into the upper bits.
void Fnv(std::uint64_t& h, const char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= kFnvPrime;
  }
}

// The last read usually comes up short and fails, so gcount decides whether bytes are left: 70000
// bytes are hashed as 65536 and then 4464. A file that cannot be opened leaves `h` as it was.
void HashFile(std::uint64_t& h, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) Fnv(h, buffer, static_cast<std::size_t>(in.gcount()));
}

// JSON escapes quotes, backslashes and line breaks, so a preference stays on one line whatever it
// holds, and TakeQuoted can find where it ends. The text must be valid UTF-8, or dump throws.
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
  // A backslash skips the character after it, so an escaped quote does not end the string. Running
  // off the end means that the closing quote is missing.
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
  // For `"hp" 5` the loop stops at i = 3: four characters are parsed and five dropped, which
  // leaves `5`. The min covers a string that ends the line, with no space after it.
  rest.remove_prefix(std::min(rest.size(), i + 2));
  return true;
}

// A pixel coordinate a screen can have (an unplaceable one would aim a ray at nothing).
bool Pixel(float v) { return std::isfinite(v) && std::fabs(v) <= ScriptedInput::kMaxPixel; }

bool ParseFrame(std::istringstream& words, ReplayFile::Frame& frame) {
  std::string word;
  if (!(words >> word)) return false;
  char* end = nullptr;
  // strtof reads the hexadecimal form that ToText writes, so the step comes back bit for bit. The
  // range tests below are negated because NaN fails every comparison and would slip through plain
  // ones.
  frame.deltaSeconds = std::strtof(word.c_str(), &end);
  // "inf" and "nan" read as numbers too: a step is finite, from no time to an hour.
  if (end == word.c_str() || *end != '\0' || !(frame.deltaSeconds >= 0.0f) ||
      !(frame.deltaSeconds <= ReplayFile::kMaxFrameSeconds))
    return false;
  while (words >> word) {
    InputEvent e{InputEventKind::PointerMove};
    // A finger's pointer events carry this in front of their word.
    if (word.starts_with("finger-")) {
      e.touch = true;
      word.erase(0, std::string_view("finger-").size());
      // Only pointer events can come from a finger, so a word such as "finger-keydown" spoils the
      // frame.
      if (word != "down" && word != "move" && word != "up") return false;
    }
    if (word == "down" || word == "move" || word == "up") {
      e.kind = word == "down" ? InputEventKind::PointerDown
               : word == "up" ? InputEventKind::PointerUp
                              : InputEventKind::PointerMove;
      if (!(words >> e.position.x >> e.position.y) || !Pixel(e.position.x) || !Pixel(e.position.y)) return false;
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

// Directory order is unspecified, so the paths are sorted to give the same files the same hash
// each time. Each relative path goes in with its terminating zero, which keeps name and contents
// apart: a file "ab" holding "c" differs from a file "a" holding "bc". A folder that cannot be
// opened gives the bare starting value.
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

// On Linux this path leads to the binary of the current process; where it cannot be opened, the
// result is the bare starting value.
std::uint64_t HashRunningExecutable() {
  std::uint64_t h = kFnvOffset;
  HashFile(h, "/proc/self/exe");
  return h;
}

std::string ReplayFile::Checksum(std::string_view text) {
  std::uint64_t h = kFnvOffset;
  Fnv(h, text.data(), text.size());
  return HexHash(h);
}

std::string ReplayFile::ToText() const {
  std::string out = fmt::format(
      "teleport-blade-replay {}\nframes {}\nbuild {}\ncontent {}\nseed {}\nscene {}\nscreen {} {}\n", kVersion,
      frames.size(), build, content, seed, scene.empty() ? "-" : scene, screenWidth, screenHeight);
  for (const auto& p : prefs)
    out += p.isInt ? fmt::format("pref int {} {}\n", Quote(p.key), p.number)
                   : fmt::format("pref str {} {}\n", Quote(p.key), Quote(p.text));
  char delta[64];
  for (const Frame& f : frames) {
    // %a writes the step in hexadecimal with no rounding. The positions further down use nine
    // significant digits, enough to restore any float exactly, so a replay gets the same numbers
    // as the recording.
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
  // The checksum is worked out before anything is appended, so it covers everything up to and
  // including the line break of the end line.
  out += "checksum " + Checksum(out) + "\n";
  return out;
}

namespace {

// Splits off the last line, "checksum <hex>", and checks it against the text before it; false with
// `why` set when it is missing or does not match.
bool CheckChecksum(std::string_view& text, std::string& why) {
  std::string_view body = text;
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  // Trailing line breaks were trimmed from `body` alone, so extra ones at the end of the file do
  // no harm. For "a\nchecksum X\n" this finds index 1, and `before` becomes "a\n", with the line
  // break that ToText hashed too.
  const auto lineStart = body.rfind('\n');
  const std::string_view last = lineStart == std::string_view::npos ? body : body.substr(lineStart + 1);
  if (!last.starts_with("checksum ")) {
    why = "the file ends before its checksum line (cut short?)";
    return false;
  }
  const std::string_view before = text.substr(0, lineStart == std::string_view::npos ? 0 : lineStart + 1);
  if (last.substr(9) != ReplayFile::Checksum(before)) {
    why = "the checksum does not match: the file was changed or damaged after it was recorded";
    return false;
  }
  // Cuts the checksum line off for the caller, whose line loop would otherwise refuse it as text
  // after the end line.
  text = before;
  return true;
}

}  // namespace

std::optional<ReplayFile> ReplayFile::Parse(std::string_view text, std::string& error) {
  ReplayFile r;
  if (text.empty()) {
    error = "line 1: empty file";
    return std::nullopt;
  }
  // Only the first 4096 bytes are copied here, so that an oversized text is refused before it is
  // copied whole.
  std::istringstream lines{std::string(text.substr(0, std::min<std::size_t>(text.size(), 4096)))};
  std::string line;
  int number = 0;
  bool ended = false, headerSeen = false;
  std::size_t declared = 0;
  // Captures `number` by reference, so the message names the line being read at the moment of the
  // failure.
  auto fail = [&](const std::string& why) {
    error = fmt::format("line {}: {}", number, why);
    return std::nullopt;
  };
  // The first two lines say what the file is and how large it may be; the checksum comes next, so
  // that a damaged file is named as one whichever line the damage hit.
  for (int want = 0; want < 2; ++want) {
    if (!std::getline(lines, line)) line.clear();
    ++number;
    std::istringstream words(line);
    std::string head;
    words >> head;
    if (want == 0) {
      int version = 0;
      if (head != "teleport-blade-replay" || !(words >> version)) return fail("not a replay file");
      if (version != kVersion) return fail(fmt::format("replay version {} (this build reads {})", version, kVersion));
    } else if (head != "frames" || !(words >> declared) || declared > kMaxFrames) {
      return fail(fmt::format("expected \"frames N\" with N at most {}", kMaxFrames));
    }
  }
  if (text.size() > MaxBytes(declared)) {
    error = fmt::format("larger than a replay of {} frames can be (at most {} bytes)", declared, MaxBytes(declared));
    return std::nullopt;
  }
  std::string why;
  if (!CheckChecksum(text, why)) {
    error = why;
    return std::nullopt;
  }
  // Starts again from the top over the verified text, and the line number with it, so that errors
  // count from the first line of the file.
  lines = std::istringstream{std::string(text)};
  number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty()) continue;
    if (ended) return fail("text after the end line");
    std::istringstream words(line);
    std::string head;
    words >> head;
    if (!headerSeen) {
      headerSeen = true;  // checked above, with the frames line
    } else if (head == "frames" && number == 2) {
      continue;  // read above
    } else if (head == "build") {
      words >> r.build;
    } else if (head == "content") {
      words >> r.content;
    } else if (head == "seed") {
      if (!(words >> r.seed)) return fail("bad seed");
    } else if (head == "scene") {
      words >> r.scene;
      if (r.scene == "-")
        r.scene.clear();
      else if (!IsSceneName(r.scene))
        return fail("bad scene \"" + r.scene + "\" (the name of a scene, as --scene takes it)");
    } else if (head == "screen") {
      if (!(words >> r.screenWidth >> r.screenHeight) || r.screenWidth < 16 || r.screenHeight < 16 ||
          r.screenWidth > 8192 || r.screenHeight > 8192)
        return fail("bad screen size");
    } else if (head == "pref") {
      std::string kind;
      words >> kind;
      // Keys and texts may contain spaces, which >> would split, so the rest is taken from the raw
      // line. For `pref int "hp" 5` the prefix is 5 + 3 + 1 = 9 characters, which leaves `"hp" 5`.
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
      // The declared count is a ceiling, since the size limit was worked out from it; the end line
      // must then match the number of frames actually read.
      if (r.frames.size() == declared) return fail(fmt::format("more frames than the {} declared", declared));
      r.frames.push_back(std::move(f));
    } else if (head == "end") {
      std::size_t count = 0;
      if (!(words >> count) || count != r.frames.size()) return fail("frame count does not match the end line");
      ended = true;
    } else {
      return fail("unknown line \"" + head + "\"");
    }
  }
  if (!ended) return fail("the file ends before its end line (cut short?)");
  return r;
}

std::optional<ReplayFile> ReplayFile::Load(const std::string& path, std::string& error) {
  std::error_code ec;
  // Opening a folder as a stream can succeed on Linux and fail only on reading, so it is ruled out
  // first to give a clear message.
  if (std::filesystem::is_directory(path, ec)) {
    error = "a folder, not a replay";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the file";
    return std::nullopt;
  }
  // The first lines declare the frames; the rest is read only up to what that many frames allow
  // (and a byte past it, to tell). A device or pipe that never ends stops there too.
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t declared = 0;
  // The 8 skips the line break, "frames" and the space. Without such a line the count stays 0 and
  // the smallest limit applies; Parse then reports what is wrong.
  if (const auto frames = text.find("\nframes "); frames != std::string::npos)
    declared = std::min<std::size_t>(std::strtoull(text.c_str() + frames + 8, nullptr, 10), kMaxFrames);
  const std::size_t limit = MaxBytes(declared);
  char buffer[1 << 16];
  while (in && text.size() <= limit) {
    // With a limit of 10000 and 4096 bytes already read, at most 5905 more are taken, 10001 in
    // all. That one extra byte makes the size check in Parse fail.
    in.read(buffer, static_cast<std::streamsize>(std::min<std::size_t>(sizeof buffer, limit + 1 - text.size())));
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end of the file sets only the eof and fail bits, so a short file passes here and
  // a real read error does not.
  if (in.bad()) {
    error = "cannot read the file";
    return std::nullopt;
  }
  return Parse(text, error);
}

}  // namespace game
