#pragma once
// HumanHand: the timing and the error of a person's finger, for a bot that plays like one. The eye
// needs `reactionSeconds` to take in a change of the screen before the hand acts on it; a press is
// held at least `minHoldSeconds`; each press lands up to `aimErrorReference` reference pixels off
// the point meant (the same miss for the whole press, as a fingertip rests where it came down); and
// the hand learns, from the first marker it sees, how far the marker sits from its finger.
// Everything is in real seconds and screen pixels; the random miss comes from the profile's seed.

#include <cstdint>
#include <random>

#include "bot/bot_profile.h"
#include "platform/core/math.h"
#include "platform/input/input.h"

namespace game {

class World;

class HumanHand {
 public:
  explicit HumanHand(const BotProfile& profile);

  // Advances the clock by `realSeconds`; `viewKey` sums up what the screen shows now.
  void Tick(float realSeconds, std::uint64_t viewKey);
  // The eye has taken in the screen as it is (no change for reactionSeconds, the finger's own
  // moves included).
  bool Reacted() const;
  bool held() const { return _held; }
  // The press has lasted minHoldSeconds.
  bool HeldLongEnough() const;

  // Puts the finger down so that the marker should come to `screen` (pixels), give or take the
  // press's miss; `pixelsPerReference` scales the miss to the screen.
  void Press(World& world, Vec2 screen, float pixelsPerReference);
  // Slides the held finger so that the marker should come to `screen`.
  void Slide(World& world, Vec2 screen);
  void Lift(World& world);

  // What the eye sees of the marker: where it is on the screen (`screenHeight` pixels high). The
  // first sight teaches the hand how far the marker sits from the finger (none with the mouse, a
  // fixed lift with a finger).
  void SeeMarker(Vec2 markerScreen, float screenHeight);
  // Where the hand meant the marker to be, for this press (the point plus the miss), pixels.
  Vec2 meant() const { return _meant; }
  double clock() const { return _clock; }

 private:
  void Queue(World& world, InputEventKind kind, Vec2 pixel);
  Vec2 Finger(Vec2 screen) const { return screen + _miss - _offset; }

  BotProfile _profile;
  std::mt19937 _random;
  double _clock = 0;
  double _changedAt = 0;  // last change of the view or of the finger
  std::uint64_t _viewKey = 0;
  bool _held = false;
  double _pressedAt = 0;
  Vec2 _finger{0, 0}, _meant{0, 0}, _miss{0, 0};
  Vec2 _offset{0, 0};  // marker minus finger, learnt
  bool _offsetKnown = false;
};

}  // namespace game
