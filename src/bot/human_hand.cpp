#include "bot/human_hand.h"

#include <cmath>

#include "platform/scene/world.h"

namespace game {
namespace {

// The finger-to-marker offset a hand believes, at most this share of the screen's height.
constexpr float kMostOffsetShare = 0.15f;

}  // namespace

HumanHand::HumanHand(const BotProfile& profile) : _profile(profile), _random(profile.seed) {}

void HumanHand::Tick(float realSeconds, std::uint64_t viewKey) {
  _clock += realSeconds;
  if (viewKey != _viewKey) {
    _viewKey = viewKey;
    _changedAt = _clock;
  }
}

bool HumanHand::Reacted() const { return _clock - _changedAt >= _profile.reactionSeconds; }

bool HumanHand::HeldLongEnough() const { return _held && _clock - _pressedAt >= _profile.minHoldSeconds; }

void HumanHand::Queue(World& world, InputEventKind kind, Vec2 pixel) {
  InputEvent e{kind, pixel, 0};
  e.touch = _profile.usesFinger;
  world.input.Queue(e);
  _finger = pixel;
  _changedAt = _clock;  // the hand's own move is a change the eye must take in
}

void HumanHand::Press(World& world, Vec2 screen, float pixelsPerReference) {
  // A miss anywhere in the disc of the profile's radius, the same for the whole press.
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float radius = _profile.aimErrorReference * pixelsPerReference * std::sqrt(unit(_random));
  const float angle = 6.2831853f * unit(_random);
  _miss = Vec2(radius * std::cos(angle), radius * std::sin(angle));
  _meant = screen + _miss;
  _held = true;
  _pressedAt = _clock;
  Queue(world, InputEventKind::PointerDown, Finger(screen));
}

void HumanHand::Slide(World& world, Vec2 screen) {
  if (!_held) return;
  _meant = screen + _miss;
  Queue(world, InputEventKind::PointerMove, Finger(screen));
}

void HumanHand::Lift(World& world) {
  if (!_held) return;
  _held = false;
  Queue(world, InputEventKind::PointerUp, _finger);
}

void HumanHand::SeeMarker(Vec2 markerScreen, float screenHeight) {
  if (_offsetKnown || !_held) return;
  const Vec2 offset = markerScreen - _finger;
  // A marker far from the finger was left by an earlier press (this one met no floor): nothing
  // to learn from it.
  if (glm::length(offset) > kMostOffsetShare * screenHeight) return;
  _offset = offset;
  _offsetKnown = true;
}

}  // namespace game
