/*
 * Turns script text into frame-stamped input events and hands them to Input as their frames come
 * up. Load reads a file and passes it to Parse, which appends through Add and sorts once at the
 * end. Feed then moves _next forward through the list, so each event is queued once. Events may
 * also be added out of order between feeds; a flag records this and the next Feed sorts the unfed
 * part.
 */
#include "platform/input/scripted_input.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace game {

std::optional<ScriptedInput> ScriptedInput::Parse(std::string_view text, std::string* error) {
  ScriptedInput script;
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    long frame;
    std::string verb;
    if (!(ls >> frame)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      return fail("expected a frame number");
    }
    if (frame < 1 || frame > kMaxFrame) return fail("frames count from 1 to " + std::to_string(kMaxFrame));
    if (!(ls >> verb)) return fail("expected an event after the frame number");
    InputEvent e{InputEventKind::PointerMove, {0, 0}, 0};
    constexpr std::string_view kFinger = "finger-";
    e.touch = verb.starts_with(kFinger);
    if (e.touch) verb.erase(0, kFinger.size());
    if (verb == "down" || verb == "move" || verb == "up") {
      e.kind = verb == "down" ? InputEventKind::PointerDown
               : verb == "up" ? InputEventKind::PointerUp
                              : InputEventKind::PointerMove;
      if (!(ls >> e.position.x >> e.position.y)) return fail("expected two pixel coordinates after " + verb);
      // Written as a negated test so that NaN, which fails both comparisons, is rejected too.
      if (!(std::fabs(e.position.x) <= kMaxPixel && std::fabs(e.position.y) <= kMaxPixel))
        return fail("expected pixel coordinates within ±1000000 after " + verb);
      script.Add(frame, e);
    } else if (e.touch) {
      return fail("unknown event \"finger-" + verb + "\" (finger-down, finger-move, finger-up)");
    } else if (verb == "keydown" || verb == "keyup" || verb == "key") {
      std::string key;
      if (!(ls >> key) || (key.size() != 1 && key != "escape"))
        return fail("expected a single-character key or escape after " + verb);
      // The cast keeps bytes above 127 positive, as std::tolower in Input requires.
      e.key = key == "escape" ? Input::kEscape : static_cast<unsigned char>(key[0]);
      e.kind = verb == "keyup" ? InputEventKind::KeyUp : InputEventKind::KeyDown;
      script.Add(frame, e);
      // "5 key k" presses in frame 5 and releases in frame 6; the release may be stored ahead of
      // later lines for frame 5, hence the final sort.
      if (verb == "key") script.Add(frame + 1, {InputEventKind::KeyUp, {0, 0}, e.key});
    } else if (verb == "blur") {
      e.kind = InputEventKind::FocusLost;
      script.Add(frame, e);
    } else {
      return fail("unknown event \"" + verb + "\" (down, move, up, keydown, keyup, key, blur)");
    }
    std::string extra;
    if (ls >> extra) return fail("unexpected \"" + extra + "\" at the end of the line");
  }
  script.SortPending();
  return script;
}

std::optional<ScriptedInput> ScriptedInput::Load(const std::string& path, std::string* error) {
  std::error_code ec;
  // Some platforms open a folder as a stream that reads nothing, which would pass as an empty
  // script.
  if (std::filesystem::is_directory(path, ec)) {
    if (error) *error = path + " is a folder, not a script";
    return std::nullopt;
  }
  std::ifstream f(path);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  auto r = Parse(ss.str(), error);
  if (!r && error) *error = path + ": " + *error;
  return r;
}

void ScriptedInput::Add(long frame, const InputEvent& e) {
  // Stays true while events arrive in frame order, which spares the sort.
  _sorted = _sorted && (_events.empty() || _events.back().frame <= frame);
  _events.push_back({frame, e});
}

// Leaves events before _next in place, so what was fed is not fed again.
void ScriptedInput::SortPending() {
  if (_sorted) return;
  // Stable: events of one frame keep the order they were added in.
  std::stable_sort(_events.begin() + static_cast<long>(_next), _events.end(),
                   [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
  _sorted = true;
}

// Events whose frame has already passed are queued now rather than dropped.
void ScriptedInput::Feed(long frame, Input& input) {
  SortPending();
  while (_next < _events.size() && _events[_next].frame <= frame) input.Queue(_events[_next++].event);
}

bool ScriptedInput::finished(long frame) const {
  if (_next >= _events.size()) return true;
  // With the last event at frame 10 still unfed, finished(10) is false and finished(11) is true.
  if (_sorted) return _events.back().frame < frame;
  // This const method can't sort, so it looks for an unfed event still due.
  for (std::size_t i = _next; i < _events.size(); ++i)
    if (_events[i].frame >= frame) return false;
  return true;
}

}  // namespace game
