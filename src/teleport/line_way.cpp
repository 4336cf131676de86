#include "teleport/line_way.h"

namespace game {

void LineWay::Update() {
  if (!lr) return;
  LineRenderer& line = *lr;
  line.SetColors(colorReady, colorReady);
  line.SetEnabled(true);
  line.SetPositionCount(2);
  // Both ends are raised alike, so the line is exactly as long as the teleport's range test.
  const Vec3 raise(0, 0.5f, 0);
  if (startObj) startPos = startObj->transform().position() + raise;
  line.SetPosition(0, startPos);
  line.useWorldSpace = true;
  // Held before the marker ever hit the floor: the line has no end yet and shrinks to a point.
  endPos = endObj ? endObj->transform().position() + raise : startPos;
  line.SetPosition(1, endPos);
  if (math::Distance(startPos, endPos) > radius) line.SetColors(colorError, colorError);
}

}  // namespace game
