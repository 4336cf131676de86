#pragma once
// The UI widget model: Text, Image and Button components. The renderer draws them on the canvas
// and routes pointer clicks to buttons; the game sets their values.

#include <string>
#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/core/math.h"
// Complete, not forward-declared: AssetRef<Sprite> takes typeid of it, which clang requires.
#include "platform/render/sprite.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/callback_list.h"

namespace game {


enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
  static constexpr std::pair<TextAlign, const char*> values[] = {
      {TextAlign::Left, "Left"}, {TextAlign::Center, "Center"}, {TextAlign::Right, "Right"}};
};

// A text label.
class Text : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("text", text);
    v("color", color);
    v("fontSize", fontSize);
    v("alignment", alignment);
  }
  std::string text;
  Rgba color{1, 1, 1, 1};
  float fontSize = 48;  // reference pixels
  TextAlign alignment = TextAlign::Center;
};

// An image: a sprite or a solid colour, with a horizontal fill for bars. Hidden while disabled.
class Image : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("sprite", sprite);
    v("color", color);
    v("fillAmount", fillAmount);
  }
  // Fraction of the image drawn from the left, clamped to 0..1.
  void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : f > 1 ? 1 : f; }
  AssetRef<Sprite> sprite;
  Rgba color{1, 1, 1, 1};
  float fillAmount = 1;
};

// A button: a pointer press and release inside it calls Click().
class Button : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("interactable", interactable);
    v("onClick", onClick.authored);
  }
  // Runs onClick: authored listeners first, then those added by code.
  void Click() { onClick.Invoke(); }

  CallbackList onClick;
  bool interactable = true;
  bool pressed = false;  // held down by the pointer right now (the pressed look)
};

}  // namespace game
