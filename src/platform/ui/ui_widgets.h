#pragma once
// The UI widget model: Text, Image and Button components. The renderer draws them on the canvas
// and routes pointer clicks to buttons; the game sets their values.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/core/math.h"
#include "platform/scene/behaviour.h"

namespace game {

struct Sprite;  // an image region of an atlas, defined by the renderer's asset side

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

// One authored listener: a method named on a component of the scene, with an optional argument.
// Content sets these; the game's types make them callable by registering handler names.
struct ButtonCall {
  void Fields(FieldVisitor& v) {
    v("target", target);
    v("method", method);
    v("argument", argument);
  }
  Ref<Behaviour> target;
  std::string method;
  std::string argument;
};

// Resolves an authored call on a behaviour: returns false when the behaviour has no such method.
// Game behaviours override Behaviour::OnAnimationEvent-like dispatch through this hook.
using ButtonCallDispatcher = std::function<bool(Behaviour& target, const std::string& method, const std::string& argument)>;

// An event with authored listeners (from content) and listeners added by code.
class UiEvent {
 public:
  using Listener = std::function<void()>;
  UiEvent() = default;
  // A copy (an instantiated button) keeps only the authored listeners.
  UiEvent(const UiEvent& o) : authored(o.authored) {}
  UiEvent& operator=(const UiEvent& o) {
    authored = o.authored;
    _added.clear();
    return *this;
  }
  void AddListener(Listener l) { _added.push_back(std::move(l)); }
  // Removes only the listeners added by code; the authored ones stay.
  void RemoveAllListeners() { _added.clear(); }
  // Runs the authored listeners, then those added by code, in the order they were added.
  void Invoke();
  std::size_t addedCount() const { return _added.size(); }

  std::vector<ButtonCall> authored;
  // How authored calls reach their targets; set once by the app.
  static void SetDispatcher(ButtonCallDispatcher d);

 private:
  std::vector<Listener> _added;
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

  UiEvent onClick;
  bool interactable = true;
  bool pressed = false;  // held down by the pointer right now (the pressed look)
};

}  // namespace game
