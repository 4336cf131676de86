#pragma once
// UiSystem: lays out the canvases, routes pointer presses to buttons and draws the widgets on top of
// the cameras' pictures (an overlay of the Renderer). Obtain it with world.GetService<UiSystem>().
//
// Clicks: a press picks the topmost raycast target under the pointer (an enabled Image with
// raycastTarget, or a Button); if that belongs to an interactable Button, the button is pressed
// (its pressed look shows) and a release inside the same button calls Click(). Hidden or disabled
// widgets, and those destroyed this frame, neither draw nor catch presses. Routing runs at the
// start of the frame, after input.
//
// A press that begins on a raycast target (a button, a panel, the store) belongs to the UI for its
// whole press and release, wherever the pointer goes and whatever shows or hides meanwhile:
// OwnsPointer() says so, and whatever else reads the pointer (the teleport, the bot) leaves such a
// press alone.

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/font.h"

namespace game {

class Button;
class Canvas;
class UiRect;

class UiSystem final : public WorldService, public OverlaySource {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;

  // Safe-area insets at the top and bottom of the screen, in reference pixels (>= 0); anchored
  // widgets stay inside them unless they ignore the safe area.
  void SetSafeArea(float top, float bottom);
  float safeTop() const { return _safeTop; }
  float safeBottom() const { return _safeBottom; }

  void Register(Canvas& c);
  void Unregister(Canvas& c);

  // Lays out every canvas for the current screen size; UiRect::screenMin/Max are valid after it.
  void Layout();
  // Screen pixels per reference pixel of `canvas` on the current screen.
  float ScaleOf(const Canvas& canvas) const;
  // True when the pointer is over a raycast target (the game may ignore such presses).
  bool IsPointerOverUi() const;
  // True when a press at `pixel` (screen pixels) would go to the UI; lays out first.
  bool IsOverUi(Vec2 pixel);
  // True from the frame of a press that began on a raycast target through the frame of its release;
  // false for a press that began elsewhere and between presses. Valid after the frame's routing.
  bool OwnsPointer() const { return _ownsPress; }
  // The font of Text widgets; default assets/fonts/DejaVuSans.ttf of the source tree.
  void SetFontPath(std::string path) { _fontPath = std::move(path); }
  // Starts baking the font's atlas on another thread now (the first text takes it when done), so
  // that the bake overlaps the rest of the start instead of the first frame. The web build bakes
  // at the first text, as without this.
  void PrepareFont();

  void CollectOverlay(UiPass& pass) override;

 private:
  struct Box {
    Vec2 min, max;  // reference pixels, origin bottom-left of the canvas, +y up
  };
  void RoutePointer();
  std::vector<Canvas*> SortedCanvases() const;
  // `cell`: the box a grid layout above gives this object, instead of its anchors.
  void LayoutNode(GameObject& o, const Box& parent, const Box& full, float scale, float canvasHeight,
                  const Box* cell = nullptr);
  void FindTarget(GameObject& o, Vec2 pixel, UiRect*& hit) const;
  UiRect* TopTargetAt(Vec2 pixel) const;
  void DrawNode(GameObject& o, UiPass& pass, float scale);
  void DrawImage(const class Image& image, const UiRect& rect, UiPass& pass, float scale);
  void DrawText(const class Text& text, const UiRect& rect, UiPass& pass, float scale);
  const Font* EnsureFont();

  World& _world;
  std::vector<Canvas*> _canvases;
  float _safeTop = 0, _safeBottom = 0;
  Ref<Button> _pressed;
  bool _ownsPress = false;   // the current press began on the UI
  bool _pressEnded = false;  // its release was this frame: the UI lets go at the next routing
  std::string _fontPath;
  std::unique_ptr<Font> _font;
  std::future<std::unique_ptr<Font>> _fontBaking;  // PrepareFont's bake
  bool _fontTried = false;
  std::uint32_t _fontTexture = 0;
  std::vector<GlyphQuad> _glyphs;
};

}  // namespace game
