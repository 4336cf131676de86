/*
 * Lays out, hit-tests and draws the widget trees of the enabled canvases. Layout turns anchors, in
 * reference pixels with y up, into screen rectangles with y down, stored on each UiRect; pointer
 * routing and drawing both run it first and then read those rectangles. Hit tests and drawing walk
 * canvases and children in the same order, so the last match is the one drawn on top. A press is
 * remembered until its release, which decides whether the button is clicked. The font is loaded at
 * most once, when text first needs it or earlier on another thread.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/audio/sound_cues.h"
#include "platform/core/log.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_widgets.h"

namespace game {
namespace {

Rgba Multiply(const Rgba& a, const Rgba& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A Button catches the pointer even when it is not interactable, so a press on it does not fall
// through to what lies behind.
bool Catches(const GameObject& o) {
  const Image* image = o.GetComponent<Image>();
  if (image && image->isActiveAndEnabled() && image->raycastTarget) return true;
  const Button* button = o.GetComponent<Button>();
  return button && button->isActiveAndEnabled();
}

// Active, and not destroyed this frame: a widget destroyed in a click handler is gone at once.
bool Shown(const GameObject& o) { return o.activeSelf() && !o.destroyPending(); }

}  // namespace

void Canvas::OnEnable() {
  if (World* w = world()) {
    w->GetService<UiSystem>().Register(*this);
    _registered = true;
  }
}

void Canvas::OnDisable() {
  // A canvas that was enabled without a world never registered, so there is nothing to take back.
  if (_registered)
    if (World* w = world()) w->GetService<UiSystem>().Unregister(*this);
  _registered = false;
}

UiSystem::UiSystem(World& world) : _world(world), _fontPath(std::string(GAME_SOURCE_ASSETS_DIR) + "/" + kUiFontFile) {
  world.GetService<Renderer>().AddOverlaySource(*this);
  // Before the physics steps and every Update, so a click is handled in the frame of its release.
  world.AddPhaseHook(Phase::Physics, [this] { RoutePointer(); });
}

// The renderer holds this object as an overlay source, so it must be removed before the object
// goes. The lookup can give null, in which case there is nothing to remove.
UiSystem::~UiSystem() {
  if (Renderer* r = _world.FindService<Renderer>()) r->RemoveOverlaySource(*this);
}

// Layout compares these insets with the canvas size in reference pixels, so they are in that unit,
// not in screen pixels. Negative values count as zero.
void UiSystem::SetSafeArea(float top, float bottom) {
  _safeTop = std::max(top, 0.0f);
  _safeBottom = std::max(bottom, 0.0f);
}

void UiSystem::Register(Canvas& c) {
  // A second registration is ignored; a duplicate entry would lay out and draw the canvas twice.
  if (std::find(_canvases.begin(), _canvases.end(), &c) == _canvases.end()) _canvases.push_back(&c);
}

void UiSystem::Unregister(Canvas& c) { std::erase(_canvases, &c); }

// Canvases with equal sortingOrder keep their registration order, thanks to the stable sort.
// Sorting a copy leaves the registered list untouched.
std::vector<Canvas*> UiSystem::SortedCanvases() const {
  std::vector<Canvas*> out = _canvases;
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

// The smaller ratio makes the whole reference area fit. A 1080x2400 screen with a 1080x1920
// reference gives min(1, 1.25) = 1, and the canvas is then 2400 reference pixels tall. Raising the
// reference to at least 1 avoids a division by zero.
float UiSystem::ScaleOf(const Canvas& canvas) const {
  const Vec2 screen = _world.GetService<Renderer>().screenSize();
  const Vec2 ref = glm::max(canvas.referenceResolution, Vec2(1));
  return std::min(screen.x / ref.x, screen.y / ref.y);
}

// ---------------------------------------------------------------------------------------- layout

void UiSystem::Layout() {
  const Vec2 screen = _world.GetService<Renderer>().screenSize();
  for (Canvas* c : _canvases) {
    const float scale = ScaleOf(*c);
    const Vec2 size = screen / scale;  // the canvas in reference pixels
    const Box full{{0, 0}, size};
    // Boxes have y up, so the bottom inset raises the minimum: height 2400 with insets of 100
    // above and 60 below leaves 60 to 2300.
    Box safe{{0, std::min(_safeBottom, size.y)}, {size.x, std::max(size.y - _safeTop, 0.0f)}};
    // Insets that together exceed the height give an empty box instead of an inverted one.
    safe.max.y = std::max(safe.max.y, safe.min.y);
    LayoutNode(c->gameObject(), safe, full, scale, size.y);
  }
}

// A positive `columns` wins over the width. Otherwise width 320, padding 10, cells of 90 and
// spacing 10 give (320 - 20 + 10) / 100, cut to 3. The result is at least 1, which CellBox needs
// because it divides by it.
int GridLayout::ColumnsFor(float width) const {
  if (columns > 0) return columns;
  const float step = cellSize.x + spacing.x;
  if (step <= 0) return 1;
  // The last cell needs no spacing after it.
  return std::max(1, static_cast<int>((width - 2 * padding.x + spacing.x) / step));
}

void GridLayout::CellBox(int index, Vec2 boxMin, Vec2 boxMax, Vec2& min, Vec2& max) const {
  const int perRow = ColumnsFor(boxMax.x - boxMin.x);
  const int column = index % perRow, row = index / perRow;
  // This is the width of a full row, so a partly filled last row stays aligned with the columns
  // above instead of being centred by itself.
  const float rowWidth = perRow * cellSize.x + (perRow - 1) * spacing.x;
  float left = boxMin.x + padding.x;
  if (alignment == TextAlign::Center) left = (boxMin.x + boxMax.x - rowWidth) * 0.5f;
  if (alignment == TextAlign::Right) left = boxMax.x - padding.x - rowWidth;
  min.x = left + column * (cellSize.x + spacing.x);
  // Rows go down from the top edge, and y is up here, so later rows subtract. With three columns,
  // index 4 lands in column 1 of row 1.
  max.y = boxMax.y - padding.y - row * (cellSize.y + spacing.y);
  max.x = min.x + cellSize.x;
  min.y = max.y - cellSize.y;
}

// An object without a UiRect hands its parent's box on to its children unchanged. A grid's `cell`
// replaces the anchors, size and pivot of the child's own UiRect.
void UiSystem::LayoutNode(GameObject& o, const Box& parent, const Box& full, float scale, float canvasHeight,
                          const Box* cell) {
  Box mine = parent;
  if (UiRect* r = o.GetComponent<UiRect>()) {
    if (cell) {
      mine = *cell;
    } else {
      const Box& p = r->ignoreSafeArea ? full : parent;
      const Vec2 span = p.max - p.min;
      const Vec2 aMin = p.min + r->anchorMin * span, aMax = p.min + r->anchorMax * span;
      const Vec2 size = glm::max(aMax - aMin + r->sizeDelta, Vec2(0));
      // For a parent from 0 to 400, both anchors at 0.5, size 100, pivot 0.5 and position 20, the
      // pivot point is 220 and the box runs from 170 to 270.
      const Vec2 pivotPoint = aMin + (aMax - aMin) * r->pivot + r->anchoredPosition;
      mine.min = pivotPoint - size * r->pivot;
      mine.max = mine.min + size;
    }
    // The flip to y down swaps the edges, so the box's top gives the screen minimum. In a canvas
    // 1920 high at scale 0.5, y from 100 to 300 becomes 810 to 910.
    r->_screenMin = Vec2(mine.min.x, canvasHeight - mine.max.y) * scale;
    r->_screenMax = Vec2(mine.max.x, canvasHeight - mine.min.y) * scale;
  }
  const GridLayout* grid = o.GetComponent<GridLayout>();
  int slot = 0;
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    GameObject& child = o.child(i);
    if (!child.activeSelf()) continue;
    // Children without a UiRect take no grid slot and get the grid's whole box.
    if (!grid || !child.GetComponent<UiRect>()) {
      LayoutNode(child, mine, full, scale, canvasHeight);
      continue;
    }
    // A child about to be destroyed uses no slot either, so the cells after it close up at once.
    if (child.destroyPending()) continue;
    Box box;
    grid->CellBox(slot++, mine.min, mine.max, box.min, box.max);
    LayoutNode(child, mine, full, scale, canvasHeight, &box);
  }
}

// ----------------------------------------------------------------------------------------- clicks

void UiSystem::FindTarget(GameObject& o, Vec2 pixel, UiRect*& hit) const {
  // Each match overwrites the one before, so a child beats its parent and a later sibling an
  // earlier one. The children are searched even when the parent is missed, as they may lie outside
  // its rectangle.
  if (UiRect* r = o.GetComponent<UiRect>(); r && r->Contains(pixel) && Catches(o)) hit = r;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (Shown(o.child(i))) FindTarget(o.child(i), pixel, hit);
}

UiRect* UiSystem::TopTargetAt(Vec2 pixel) const {
  UiRect* hit = nullptr;
  for (Canvas* c : SortedCanvases()) FindTarget(c->gameObject(), pixel, hit);
  return hit;
}

// Relies on the rectangles from the latest Layout, whereas IsOverUi computes them afresh.
bool UiSystem::IsPointerOverUi() const { return TopTargetAt(_world.input.pointerPosition()) != nullptr; }

bool UiSystem::IsOverUi(Vec2 pixel) {
  Layout();
  return TopTargetAt(pixel) != nullptr;
}

void UiSystem::RoutePointer() {
  const Input& in = _world.input;
  // The release frame still belongs to the press, so that nothing else reads that release.
  if (_pressEnded) _ownsPress = _pressEnded = false;
  if (!in.GetPointerDown() && !in.GetPointerUp()) return;
  Layout();
  const Vec2 pixel = in.pointerPosition();
  if (in.GetPointerDown()) {
    UiRect* hit = TopTargetAt(pixel);
    // Any catching widget claims the press, even a plain image with no button.
    _ownsPress = hit != nullptr;
    // The hit may be an image inside a button, so the button is looked for up the hierarchy.
    Button* b = hit ? hit->gameObject().GetComponentInParent<Button>() : nullptr;
    if (b && b->interactable && b->isActiveAndEnabled()) {
      b->pressed = true;
      _pressed = b;
    }
  }
  // Not an else branch: a press and release within the same frame must still make a click.
  if (in.GetPointerUp()) {
    _pressEnded = true;
    Button* b = _pressed.get();
    _pressed = nullptr;
    if (!b) return;
    b->pressed = false;
    const UiRect* r = b->gameObject().GetComponent<UiRect>();
    // The state is checked again because it may have changed during the hold. Letting go outside
    // the button's own rectangle cancels the click.
    if (b->interactable && b->isActiveAndEnabled() && r && r->Contains(pixel)) {
      // A real press clicks audibly (a UiClick cue on the button or a parent, else sound:UiClick).
      SoundCues::Play(b->gameObject(), "UiClick");
      // Nothing touches `b` after this call, as the handler may destroy the button.
      b->Click();
    }
  }
}

// ---------------------------------------------------------------------------------------- drawing

void UiSystem::PrepareFont() {
#ifndef __EMSCRIPTEN__
  // A valid future means a bake is under way. The worker gets its own copy of the path and so does
  // not touch this object.
  if (_fontTried || _fontBaking.valid()) return;
  _fontBaking = std::async(std::launch::async, [path = _fontPath] { return Font::Load(path); });
#endif
}

const Font* UiSystem::EnsureFont() {
  if (!_fontTried) {
    // Set before loading, so a font that fails is not tried again on each draw.
    _fontTried = true;
    // If a bake was started, get() waits for it to finish; otherwise the font is loaded here on
    // the calling thread.
    _font = _fontBaking.valid() ? _fontBaking.get() : Font::Load(_fontPath);
    if (_font) {
      Renderer& r = _world.GetService<Renderer>();
      r.AddTexture("__ui_font", Font::kAtlasSize, Font::kAtlasSize, _font->atlasGreyAlpha().data(), true,
                   TextureChannels::GreyAlpha);
      if (r.backend()) _font->ReleaseAtlas();  // the GPU has it; headless, the renderer keeps its copy
    }
  }
  if (_font) _fontTexture = _world.GetService<Renderer>().textureId("__ui_font");
  return _font.get();
}

void UiSystem::CollectOverlay(UiPass& pass) {
  if (_canvases.empty()) return;
  Layout();
  for (Canvas* c : SortedCanvases()) DrawNode(c->gameObject(), pass, ScaleOf(*c));
}

// The image goes first, then the text over it, then the children over both.
void UiSystem::DrawNode(GameObject& o, UiPass& pass, float scale) {
  if (const UiRect* r = o.GetComponent<UiRect>()) {
    if (const Image* image = o.GetComponent<Image>(); image && image->isActiveAndEnabled())
      DrawImage(*image, *r, pass, scale);
    if (const Text* text = o.GetComponent<Text>(); text && text->isActiveAndEnabled()) DrawText(*text, *r, pass, scale);
  }
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (Shown(o.child(i))) DrawNode(o.child(i), pass, scale);
}

namespace {

// What an image draws with: its colour (times the sprite's and a pressed button's tint), the
// sprite's region of its texture, and the texture (0: plain colour).
struct ImageLook {
  Rgba color;
  Vec2 uvMin{0, 0}, uvMax{1, 1};
  std::uint32_t texture = 0;
};

ImageLook LookOf(const Image& image, Renderer& renderer) {
  ImageLook look{image.color};
  if (const Sprite* s = image.sprite.get()) {
    look.color = Multiply(look.color, s->color);
    if (!s->solid()) {
      look.texture = renderer.UseTexture(s->texture, "sprite", s->name);
      // Sprite regions count from the bottom-left; the UI's texture rows from the top.
      look.uvMin = Vec2(s->uv.x, 1 - (s->uv.y + s->uv.height));
      // A region with y 0 and height 0.25 becomes rows 0.75 to 1.
      look.uvMax = Vec2(s->uv.x + s->uv.width, 1 - s->uv.y);
    }
  }
  // The tint reaches only an image on the button's own object; images on its children keep their
  // colour.
  if (const Button* b = image.gameObject().GetComponent<Button>(); b && b->pressed)
    look.color = Multiply(look.color, b->pressedTint);
  return look;
}

// Columns and rows of the picture, in screen pixels and texture coordinates: one of each, or three
// of a nine-slice sprite.
struct SliceGrid {
  float xs[4], us[4], ys[4], vs[4];
  int columns = 1, rows = 1;
};

// Borders wider than the rectangle shrink together so that they meet in the middle.
std::pair<float, float> FitBorders(float first, float second, float room) {
  first = std::max(first, 0.0f);
  second = std::max(second, 0.0f);
  // Borders of 30 and 10 in a room of 20 are scaled by 0.5 to 15 and 5. The test for a positive
  // sum avoids dividing by zero.
  const float k = first + second > room && first + second > 0 ? room / (first + second) : 1.0f;
  return {first * k, second * k};
}

// A nine-slice sprite's borders keep their size (in reference pixels, times `scale`) however far
// the middle stretches.
SliceGrid SliceImage(const Sprite* s, Vec2 min, Vec2 max, const ImageLook& look, float scale) {
  SliceGrid g{{min.x, max.x}, {look.uvMin.x, look.uvMax.x}, {min.y, max.y}, {look.uvMin.y, look.uvMax.y}};
  // Without a natural size there is no way to convert border pixels to texture coordinates, so the
  // picture stays one piece.
  if (!s || s->size.x <= 0 || s->size.y <= 0) return g;
  const SpriteBorder& b = s->border;
  const auto [left, right] = FitBorders(b.left * scale, b.right * scale, max.x - min.x);
  const auto [top, bottom] = FitBorders(b.top * scale, b.bottom * scale, max.y - min.y);
  const Vec2 uvMin = look.uvMin, uvMax = look.uvMax;
  // Texture units per screen pixel at the sprite's natural size. A sprite 64 wide over u 0 to 0.5
  // at scale 2 gives 0.5 / 128, so a border of 16 (32 on screen) ends at u 0.125. Borders shrunk
  // by FitBorders therefore show less of the texture instead of squeezing it.
  const float uPerPixel = (uvMax.x - uvMin.x) / (s->size.x * scale);
  const float vPerPixel = (uvMax.y - uvMin.y) / (s->size.y * scale);
  // One border is enough for three columns; the side without one gets zero width, and
  // AddFilledQuads skips it.
  if (left > 0 || right > 0) {
    g.columns = 3;
    g.xs[0] = min.x, g.xs[1] = min.x + left, g.xs[2] = max.x - right, g.xs[3] = max.x;
    g.us[0] = uvMin.x, g.us[1] = uvMin.x + left * uPerPixel, g.us[2] = uvMax.x - right * uPerPixel, g.us[3] = uvMax.x;
  }
  if (top > 0 || bottom > 0) {
    g.rows = 3;
    g.ys[0] = min.y, g.ys[1] = min.y + top, g.ys[2] = max.y - bottom, g.ys[3] = max.y;
    g.vs[0] = uvMin.y, g.vs[1] = uvMin.y + top * vPerPixel, g.vs[2] = uvMax.y - bottom * vPerPixel, g.vs[3] = uvMax.y;
  }
  return g;
}

// A horizontal bar: what lies right of the fill's edge (`cutX`) is cut off, the texture with it.
void AddFilledQuads(const SliceGrid& g, float cutX, const ImageLook& look, UiPass& pass) {
  for (int c = 0; c < g.columns; ++c) {
    float x0 = g.xs[c], x1 = g.xs[c + 1], u0 = g.us[c], u1 = g.us[c + 1];
    if (x1 <= x0 || x0 >= cutX) continue;
    if (x1 > cutX) {
      // The texture coordinate must be worked out before `x1` moves. A column from 0 to 100 cut at
      // 25 keeps the first quarter of its u range.
      u1 = u0 + (u1 - u0) * (cutX - x0) / (x1 - x0);
      x1 = cutX;
    }
    for (int r = 0; r < g.rows; ++r) {
      if (g.ys[r + 1] <= g.ys[r]) continue;
      pass.AddQuad(Vec2(x0, g.ys[r]), Vec2(x1, g.ys[r + 1]), Vec2(u0, g.vs[r]), Vec2(u1, g.vs[r + 1]), look.color,
                   look.texture);
    }
  }
}

}  // namespace

// An image in three steps: its look, its slices, and the quads up to its fill.
void UiSystem::DrawImage(const Image& image, const UiRect& rect, UiPass& pass, float scale) {
  const ImageLook look = LookOf(image, _world.GetService<Renderer>());
  const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (fill <= 0 || look.color.a <= 0) return;
  const Vec2 min = rect.screenMin(), max = rect.screenMax();
  const SliceGrid grid = SliceImage(image.sprite.get(), min, max, look, scale);
  // The cut is measured over the whole rectangle, so a partly filled nine-slice loses its right
  // border first.
  AddFilledQuads(grid, min.x + (max.x - min.x) * fill, look, pass);
}

void UiSystem::DrawText(const Text& text, const UiRect& rect, UiPass& pass, float scale) {
  // Returning here also means that empty or invisible text does not trigger the font load.
  if (text.text.empty() || text.color.a <= 0) return;
  const Font* font = EnsureFont();
  if (!font || !_fontTexture) return;
  const float px = text.fontSize * scale;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.text.find('\n', start);
    // The lines are views into the component's string, with no copies. A trailing newline adds an
    // empty last line, which counts towards the height.
    lines.emplace_back(std::string_view(text.text).substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const Vec2 min = rect.screenMin(), max = rect.screenMax();
  const float lineHeight = font->lineHeight(px);
  // The block is centred vertically: in a rectangle from 100 to 200, two lines of 20 start at 130
  // and 150. Text that is too large spills over the edges, as nothing here wraps or clips it.
  float top = (min.y + max.y) * 0.5f - lineHeight * static_cast<float>(lines.size()) * 0.5f;
  for (std::string_view line : lines) {
    const float width = font->Measure(line, px);
    const float x = text.alignment == TextAlign::Left    ? min.x
                    : text.alignment == TextAlign::Right ? max.x - width
                                                         : (min.x + max.x - width) * 0.5f;
    // Font::Layout appends, so without this the previous line's glyphs would be drawn again.
    _glyphs.clear();
    // The glyph box of a line is lineHeight tall with the baseline at the ascent.
    font->Layout(line, Vec2(x, top + font->ascent(px)), px, _glyphs);
    for (const GlyphQuad& g : _glyphs) pass.AddQuad(g.min, g.max, g.uvMin, g.uvMax, text.color, _fontTexture);
    top += lineHeight;
  }
}

}  // namespace game
