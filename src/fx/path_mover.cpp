/*
 * Steps toward the current waypoint each frame, then rests and picks the next.
 */
#include "fx/path_mover.h"

namespace game {

void PathMover::Update() {
  if (waypoints.empty()) return;
  const float dt = time().deltaTime;
  if (_pause > 0) {
    _pause -= dt;
    return;
  }
  // The index can be set from content, so one out of range restarts at the first waypoint.
  if (_next < 0 || static_cast<std::size_t>(_next) >= waypoints.size()) _next = 0;
  const Vec3 target = waypoints[static_cast<std::size_t>(_next)];
  const Vec3 p = math::MoveTowards(transform().position(), target, speed * dt);
  transform().SetPosition(p);
  if (p == target) {
    _next = (_next + 1) % static_cast<int>(waypoints.size());
    _pause = pauseSeconds;
  }
}

}  // namespace game
