/*
 * Animates a looping press, drag and lift on UI rectangles. Start records the authored sizes; each
 * Update may re-aim the end points, then advances the clock and calls Show. Show works out
 * positions, sizes and opacity from the phase alone, so phases may come in any order, but it needs
 * Start first because it scales the recorded sizes.
 */
#include "level/tutor_finger.h"

#include <algorithm>
#include <cmath>

#include "level/level.h"
#include "level/level_manager.h"
#include "level/tutor_arrows.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"

namespace game {
namespace {

// 0 before `a`, 1 after `b`, eased in between.
float Ease(float t, float a, float b) {
  // The bounds must differ, or this divides by zero. Halfway between them the result is 0.5, with
  // zero slope at both ends.
  const float x = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

void SetAlpha(const Ref<Image>& image, float alpha) {
  if (image) image->color.a = std::clamp(alpha, 0.0f, 1.0f);
}

}  // namespace

void TutorFinger::Fields(FieldVisitor& v) {
  v("Finger", Finger);
  v("FingerImage", FingerImage);
  v("PressRing", PressRing);
  v("PressRingImage", PressRingImage);
  v("TargetRing", TargetRing);
  v("TargetRingImage", TargetRingImage);
  v("From", From);
  v("To", To);
  v("Period", Period);
  v("FollowMark", FollowMark);
}

void TutorFinger::Start() {
  if (Finger) _fingerSize = Finger->sizeDelta;
  if (PressRing) _ringSize = PressRing->sizeDelta;
  Show(0);
}

void TutorFinger::Update() {
  if (FollowMark) FollowTheMark();
  // A period of zero or less freezes the picture and keeps zero out of the divisions below.
  if (Period <= 0) return;
  // The remainder carries over, so the loop keeps its rhythm: 2.5 s plus 0.2 s with a period of
  // 2.6 gives 0.1 s.
  _time = std::fmod(_time + time().deltaTime, Period);
  Show(_time / Period);
}

void TutorFinger::FollowTheMark() {
  const LevelManager* manager = LevelManager::Instance.get();
  const Level* level = manager ? manager->GetLevelHandl() : nullptr;
  const TutorArrows* tutor = level ? level->Tutor.get() : nullptr;
  const std::optional<Vec3> mark = tutor ? tutor->Mark() : std::nullopt;
  const Camera* camera = Camera::main(*world());
  const UiRect* self = gameObject().GetComponent<UiRect>();
  const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  // Before the first layout the panel has no place on screen to measure from.
  if (!mark || !camera || !self || !canvas || self->screenMax() == self->screenMin()) return;
  const Vec3 pixel = camera->WorldToScreenPoint(*mark);
  const Vec2 size = camera->pixelSize();
  // A mark behind the camera or off the screen leaves the end points where they last were.
  if (pixel.z <= 0 || pixel.x < 0 || pixel.y < 0 || pixel.x > size.x || pixel.y > size.y) return;
  const float scale = world()->GetService<UiSystem>().ScaleOf(*canvas);
  const Vec2 centre = (self->screenMin() + self->screenMax()) * 0.5f;
  // Screen pixels run down from the top; reference pixels run up from the centre.
  const Vec2 to{(pixel.x - centre.x) / scale, (centre.y - pixel.y) / scale};
  // Must come before `To` is overwritten, as the shift is measured from its old value.
  From += to - To;
  To = to;
}

void TutorFinger::Show(float phase) {
  // The beats of one loop, as fractions of the period.
  constexpr float kAppear = 0.12f, kPressed = 0.24f, kDragged = 0.68f, kLifted = 0.78f, kGone = 0.95f;
  // Rises to 1 by phase 0.24, holds through the drag and falls back to 0 by 0.78.
  const float down = Ease(phase, kAppear, kPressed) * (1 - Ease(phase, kDragged, kLifted));
  const float drag = Ease(phase, kPressed, kDragged);
  const float visible = Ease(phase, 0, kAppear) * (1 - Ease(phase, kLifted, kGone));
  if (Finger) {
    Finger->anchoredPosition = From + (To - From) * drag;
    // Lifted the hand looks closer (bigger); pressed it sits on the glass.
    Finger->sizeDelta = _fingerSize * (1.15f - 0.15f * down);
  }
  SetAlpha(FingerImage, visible);
  if (PressRing) {
    PressRing->anchoredPosition = From;
    PressRing->sizeDelta = _ringSize * (0.6f + 0.6f * Ease(phase, kAppear, kDragged));
  }
  SetAlpha(PressRingImage, down * (1 - drag * 0.7f));
  const float flash = Ease(phase, kDragged, kGone);
  if (TargetRing) {
    TargetRing->anchoredPosition = To;
    TargetRing->sizeDelta = _ringSize * (1 + flash);
  }
  // The extra 0.1 lifts the ring to full opacity as the drag ends: 0.9 + 0.1 at phase 0.68.
  SetAlpha(TargetRingImage, drag * 0.9f * (1 - flash) + (phase >= kDragged && phase < kLifted ? 0.1f : 0.0f));
}

}  // namespace game
