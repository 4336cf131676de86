/*
 * Runs the colour fade and the scale pulse off one countdown, timeChange. Start saves its authored
 * value in time, colorChange refills it from there, and Update counts it down and ends both
 * effects at zero.
 */
#include "fx/color_changer.h"

#include "platform/anim/skinned_mesh_renderer.h"

namespace game {
namespace {
SkinnedMeshRenderer* SkinOf(const Ref<GameObject>& picker) {
  return picker ? picker->GetComponent<SkinnedMeshRenderer>() : nullptr;
}
}  // namespace

void ColorChanger::Start() {
  itsTimetoChange = false;
  time = timeChange;
  if (objectColorReference)
    if (SkinnedMeshRenderer* skin = SkinOf(objectPicker)) startColor = skin->material().color;
}

void ColorChanger::colorChange() {
  itsTimetoChange = true;
  _rise = true;
  timeChange = time;
}

void ColorChanger::SetColor(const Rgba& c) {
  if (SkinnedMeshRenderer* skin = SkinOf(objectPicker)) skin->material().color = c;
}

void ColorChanger::Update() {
  const float dt = Behaviour::time().deltaTime;
  if (itsTimetoChange) {
    timeChange -= dt;
    // The share of hurt colour left: with time 1 and timeChange 0.75, f is 0.75. A zero duration
    // gives 0 instead of dividing by zero.
    const float f = time > 0 ? math::Clamp01(timeChange / time) : 0.0f;
    SetColor(math::Lerp(startColor, hurtColor, f));
  }
  if (_rise) Pulse(dt);
  if (timeChange <= 0) {
    // The colour needs no reset here, as f has already reached 0 and written startColor.
    itsTimetoChange = false;
    _rise = false;
    transform().SetLocalScale({1, 1, 1});
  }
}

void ColorChanger::Pulse(float dt) {
  Transform& t = transform();
  const float step = 10 * dt;
  if (!isRise) {
    // A scale already past the target does not grow (and, not having risen, does not shrink).
    if (t.localScale().x > TargetScale.x) return;
    t.SetLocalScale(math::MoveTowards(t.localScale(), TargetScale, step));
    if (t.localScale().x >= TargetScale.x) isRise = true;
  }
  // Not an else: the frame that reaches the target also takes the first step back.
  if (isRise && t.localScale().x >= 1) {
    t.SetLocalScale(math::MoveTowards(t.localScale(), Vec3(1, 1, 1), step));
    if (t.localScale().x <= 1) {
      _rise = false;
      isRise = false;
    }
  }
}

}  // namespace game
