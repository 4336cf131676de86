#pragma once
// Moves its object through a loop of waypoints at a steady speed (demo and attract scenes).

#include <vector>

#include "platform/scene/game_object.h"

namespace game {

class PathMover : public Behaviour {
 public:
  void Update() override;
  void Fields(FieldVisitor& v) override {
    v("waypoints", waypoints);
    v("speed", speed);
    v("pauseSeconds", pauseSeconds);
    v("_next", _next);
  }

  std::vector<Vec3> waypoints;  // world positions, visited in order, then again from the first
  float speed = 2;              // units per second of game time
  float pauseSeconds = 0;       // rest at each waypoint
  int _next = 0;

 private:
  float _pause = 0;
};

}  // namespace game
