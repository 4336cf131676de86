#pragma once
// The UI widget model: Canvas, UiRect (anchors and pivot), Text, Image and Button components.
// UiSystem lays them out, draws them over the cameras and routes pointer clicks to buttons; the game
// sets their values. Layout units are reference pixels of the canvas (1080 x 1920 by default),
// origin at the bottom-left of the parent rectangle, +y up.

#include <string>
#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/core/math.h"
// Complete, not forward-declared: AssetRef<Sprite> takes typeid of it, which clang requires.
#include "platform/render/sprite.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/callback_list.h"

namespace game {

// The root of a UI hierarchy: its reference resolution scales to the screen, matching the width or
// the height, whichever keeps the whole reference area on screen.
class Canvas : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("referenceResolution", referenceResolution);
    v("sortingOrder", sortingOrder);
  }
  void OnEnable() override;
  void OnDisable() override;
  Vec2 referenceResolution{1080, 1920};  // reference pixels
  int sortingOrder = 0;                  // canvases draw in increasing order

 private:
  bool _registered = false;
};

// A widget's rectangle, placed in its parent's (the nearest UiRect above it, or the canvas's safe
// area). Anchors are fractions of the parent; the pivot is a fraction of this rectangle.
class UiRect : public Component {
 public:
  void Fields(FieldVisitor& v) override {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
    v("ignoreSafeArea", ignoreSafeArea);
  }
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};  // pivot offset from the anchors' reference point, reference pixels
  Vec2 sizeDelta{100, 100};     // size beyond the anchors' span, reference pixels
  bool ignoreSafeArea = false;  // lay out in the whole canvas (full-screen backgrounds)

  // Where the last layout put it: screen pixels, top-left origin (min is the top-left corner).
  Vec2 screenMin() const { return _screenMin; }
  Vec2 screenMax() const { return _screenMax; }
  bool Contains(Vec2 pixel) const {
    return pixel.x >= _screenMin.x && pixel.x <= _screenMax.x && pixel.y >= _screenMin.y && pixel.y <= _screenMax.y;
  }

 private:
  friend class UiSystem;
  Vec2 _screenMin{0, 0}, _screenMax{0, 0};
};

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

// An image: a sprite or a solid colour, with a horizontal fill for bars. A sprite with borders is
// drawn nine-slice: its corners keep their size and its edges and middle stretch. Hidden while disabled.
class Image : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("sprite", sprite);
    v("color", color);
    v("fillAmount", fillAmount);
    v("raycastTarget", raycastTarget);
  }
  // Fraction of the image drawn from the left, clamped to 0..1.
  void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : f > 1 ? 1 : f; }
  AssetRef<Sprite> sprite;
  Rgba color{1, 1, 1, 1};
  float fillAmount = 1;
  bool raycastTarget = true;  // catches pointer presses, so buttons below it do not get them
};

// A button: a pointer press and release inside it calls Click().
class Button : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("interactable", interactable);
    v("pressedTint", pressedTint);
    v("onClick", onClick.authored);
  }
  // Runs onClick: authored listeners first, then those added by code.
  void Click() { onClick.Invoke(); }

  CallbackList onClick;
  bool interactable = true;
  bool pressed = false;                      // held down by the pointer right now (the pressed look)
  Rgba pressedTint{0.78f, 0.78f, 0.78f, 1};  // multiplies the Image of the button's object while pressed
};

// A grid layout: places the UiRects of its object's active children in rows of cells, left to
// right and top to bottom from the top of its own rectangle, in child order, overriding their
// anchors, pivot, position and size. Children destroyed this frame take no cell, so rebuilt
// children fill the grid at once.
class GridLayout : public Component {
 public:
  void Fields(FieldVisitor& v) override {
    v("cellSize", cellSize);
    v("spacing", spacing);
    v("padding", padding);
    v("columns", columns);
    v("alignment", alignment);
  }
  Vec2 cellSize{100, 100};                // reference pixels
  Vec2 spacing{0, 0};                     // between cells, reference pixels
  Vec2 padding{0, 0};                     // from the left (or right) and from the top edge, reference pixels
  int columns = 0;                        // cells per row; 0: as many as fit the width (at least 1)
  TextAlign alignment = TextAlign::Left;  // where the rows sit across the width

  // Cells per row in a rectangle `width` reference pixels wide.
  int ColumnsFor(float width) const;
  // The rectangle of cell `index` (bottom-left min, +y up) in a parent box [boxMin, boxMax].
  void CellBox(int index, Vec2 boxMin, Vec2 boxMax, Vec2& min, Vec2& max) const;
};

}  // namespace game
