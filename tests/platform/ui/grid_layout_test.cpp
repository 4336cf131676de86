// The grid layout places its object's children in rows of cells, whatever their own anchors, and
// children that are hidden or destroyed this frame take no cell.

#include <gtest/gtest.h>

#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"
#include "support/test_world.h"

namespace game {
namespace {

struct GridCase {
  const char* name;
  Vec2 cellSize, spacing, padding;
  int columns;
  TextAlign alignment;
  std::vector<Vec2> cellMins;  // screen pixels (top-left origin) of the live cells, in child order
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

// The grid's own rectangle: 700 x 600 reference pixels at (100, 200) from the bottom left of a
// 1080 x 1920 screen (scale 1), so its top edge is at screen y 1120.
const GridCase kGrids[] = {
    {"ThreeColumnsFromTheTopLeft",
     {200, 100},
     {10, 20},
     {30, 40},
     3,
     TextAlign::Left,
     {{130, 1160}, {340, 1160}, {550, 1160}, {130, 1280}, {340, 1280}}},
    // (700 - 2 * 30 + 10) / (150 + 10) = 4 cells fit a row.
    {"ColumnsThatFitTheWidth",
     {150, 100},
     {10, 20},
     {30, 40},
     0,
     TextAlign::Left,
     {{130, 1160}, {290, 1160}, {450, 1160}, {610, 1160}, {130, 1280}}},
    // Rows of 2 cells are 410 wide, centred in 700: 145 from the left edge.
    {"TwoCentredColumns",
     {200, 100},
     {10, 20},
     {30, 0},
     2,
     TextAlign::Center,
     {{245, 1120}, {455, 1120}, {245, 1240}, {455, 1240}, {245, 1360}}},
};

class GridLayoutTest : public ::testing::TestWithParam<GridCase> {
 protected:
  GridLayoutTest() {
    canvas = &t.world.CreateGameObject("Canvas").AddComponent<Canvas>();
    t.world.GetService<Renderer>().SetScreenSize(1080, 1920);
  }
  UiRect& Rect(GameObject& o) {
    UiRect& r = o.AddComponent<UiRect>();
    // Anchors the grid must override.
    r.anchorMin = r.anchorMax = {1, 0};
    r.anchoredPosition = {-5, 7};
    r.sizeDelta = {33, 44};
    return r;
  }

  test::TestWorld t;
  Canvas* canvas = nullptr;
};

TEST_P(GridLayoutTest, ChildrenFillTheCellsInOrder) {
  const GridCase& c = GetParam();
  GameObject& gridObject = t.world.CreateGameObject("Grid", &canvas->transform());
  UiRect& gridRect = gridObject.AddComponent<UiRect>();
  gridRect.anchorMin = gridRect.anchorMax = gridRect.pivot = {0, 0};
  gridRect.anchoredPosition = {100, 200};
  gridRect.sizeDelta = {700, 600};
  GridLayout& grid = gridObject.AddComponent<GridLayout>();
  grid.cellSize = c.cellSize;
  grid.spacing = c.spacing;
  grid.padding = c.padding;
  grid.columns = c.columns;
  grid.alignment = c.alignment;

  std::vector<UiRect*> live;
  for (int i = 0; i < 7; ++i) {
    GameObject& child = gridObject.CreateChild("Cell" + std::to_string(i));
    UiRect& r = Rect(child);
    if (i == 1) child.SetActive(false);
    if (i == 3) t.world.Destroy(child);
    if (i != 1 && i != 3) live.push_back(&r);
  }
  // Inside a cell, widgets follow their own anchors within the cell.
  GameObject& icon = live[0]->gameObject().CreateChild("Icon");
  UiRect& iconRect = icon.AddComponent<UiRect>();
  iconRect.anchorMin = {0, 0};
  iconRect.anchorMax = {1, 1};
  iconRect.sizeDelta = {-20, -20};

  t.world.GetService<UiSystem>().Layout();
  ASSERT_EQ(live.size(), c.cellMins.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    SCOPED_TRACE(live[i]->gameObject().name());
    EXPECT_EQ(live[i]->screenMin(), c.cellMins[i]);
    EXPECT_EQ(live[i]->screenMax(), c.cellMins[i] + c.cellSize);
  }
  EXPECT_EQ(iconRect.screenMin(), c.cellMins[0] + Vec2(10, 10));
  EXPECT_EQ(iconRect.screenMax(), c.cellMins[0] + c.cellSize - Vec2(10, 10));
}

INSTANTIATE_TEST_SUITE_P(Grids, GridLayoutTest, ::testing::ValuesIn(kGrids),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace game
