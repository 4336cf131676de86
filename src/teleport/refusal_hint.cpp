#include "teleport/refusal_hint.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_system.h"

namespace game {
namespace {

// The word's last part of its time fades out (a share of Seconds).
constexpr float kFadeShare = 0.35f;

std::size_t Slot(MarkerTint::State why) { return why == MarkerTint::State::Blocked ? 1 : 0; }

}  // namespace

void RefusalHint::Fields(FieldVisitor& v) {
  v("Word", Word);
  v("Label", Label);
  v("Backdrop", Backdrop);
  v("TooFarText", TooFarText);
  v("BlockedText", BlockedText);
  v("MaxShows", MaxShows);
  v("Seconds", Seconds);
  v("Above", Above);
  v("Rise", Rise);
  v("TopBand", TopBand);
  v("Margin", Margin);
}

void RefusalHint::Start() {
  if (Label) _labelColor = Label->color;
  if (Backdrop) _backdropColor = Backdrop->color;
  if (Word && _left <= 0) Word->gameObject().SetActive(false);
}

int RefusalHint::shows(MarkerTint::State why) const { return _shows[Slot(why)]; }

bool RefusalHint::Show(MarkerTint::State why, Vec3 at) {
  int& count = _shows[Slot(why)];
  if (count >= MaxShows || !Word || !Label) return false;
  ++count;
  Label->text = why == MarkerTint::State::Blocked ? BlockedText : TooFarText;
  _at = at;
  _left = std::max(Seconds, 0.01f);
  Word->gameObject().SetActive(true);
  Place(0);
  return true;
}

void RefusalHint::LateUpdate() {
  if (_left <= 0) return;
  _left -= time().unscaledDeltaTime;
  if (_left <= 0) {
    if (Word) Word->gameObject().SetActive(false);
    return;
  }
  Place(1 - _left / std::max(Seconds, 0.01f));
}

// Over the marker's place on the screen, wherever the camera has glided meanwhile, and clear of
// the HUD's top band and the screen's edges.
void RefusalHint::Place(float t) {
  UiRect* word = Word.get();
  const Camera* camera = Camera::main(*world());
  const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  if (!word || !camera || !canvas) return;
  const UiSystem& ui = world()->GetService<UiSystem>();
  const float scale = ui.ScaleOf(*canvas);
  if (scale <= 0) return;
  const Vec3 screen = camera->WorldToScreenPoint(_at);
  const Vec2 canvasSize = camera->pixelSize() / scale;
  const Vec2 at{screen.x / scale, canvasSize.y - screen.y / scale};  // from the bottom-left
  const Vec2 size = word->sizeDelta;
  const float top = canvasSize.y - ui.safeTop() - TopBand;  // the word's top stays under it
  const float bottom = ui.safeBottom() + Margin;
  // Over the marker unless the HUD would cover it there by the end of its rise; then under it,
  // sinking away from it, so that it never covers the marker's own answer.
  float y = at.y + Above + Rise * t;
  if (at.y + Above + Rise + size.y > top) y = at.y - Above - size.y - Rise * t;
  y = std::clamp(y, bottom, std::max(bottom, top - size.y));
  const float halfWidth = size.x / 2 + Margin;
  const float x = std::clamp(at.x, halfWidth, std::max(halfWidth, canvasSize.x - halfWidth));
  word->anchorMin = word->anchorMax = Vec2(0, 0);
  word->anchoredPosition = Vec2(x, y);
  const float fade = std::clamp((1 - t) / kFadeShare, 0.0f, 1.0f);
  if (Label) Label->color = Rgba{_labelColor.r, _labelColor.g, _labelColor.b, _labelColor.a * fade};
  // The dark strip goes first: on the light floor a faint strip shows long after its faint word.
  if (Backdrop)
    Backdrop->color = Rgba{_backdropColor.r, _backdropColor.g, _backdropColor.b, _backdropColor.a * fade * fade};
}

}  // namespace game
