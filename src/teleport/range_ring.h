#pragma once
// RangeRing: while the player aims, the floor shows how far a teleport reaches: a faint disc with a
// crisp edge around the character, drawn flat under the characters. When the marker is beyond it,
// a dot on the edge shows the farthest point along the aim. Put it on a child of the aim line's
// object (it shows and hides with the line) and give it the line: its start and radius are the
// character and the teleport's range.

#include "platform/scene/game_object.h"

namespace game {

class LineWay;

class RangeRing : public Behaviour {
 public:
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  // The radius drawn now, world units (0 before the line has one).
  float radius() const { return _radius; }

  Ref<LineWay> line;
  Ref<GameObject> Edge;   // unit ring, scaled to the radius
  Ref<GameObject> Fill;   // unit disc, scaled to the radius
  Ref<GameObject> Limit;  // a dot at the edge along the aim, shown while the marker is beyond it
  float Lift = 0.02f;     // above the floor, world units

 private:
  float _radius = 0;
};

}  // namespace game
