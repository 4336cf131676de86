#include "combat/moving_obstacle.h"

#include "platform/scene/game_object.h"

namespace game {

void MovingObstacle::Awake() {
  // The ends are read once; moving the markers later changes nothing.
  if (GameObject* start = startPos.get()) _targetStart = start->transform().position();
  if (GameObject* finish = finishPos.get()) _targetFinish = finish->transform().position();
  _target = _targetFinish;
}

void MovingObstacle::Update() {
  Transform& t = transform();
  const Vec3 p = math::MoveTowards(t.position(), _target, Speed * time().deltaTime);
  t.SetPosition(p);
  // The start check comes second, so within 0.5 of both ends the obstacle keeps heading for the
  // finish.
  if (math::Distance(p, _targetFinish) <= 0.5f) _target = _targetStart;
  if (math::Distance(p, _targetStart) <= 0.5f) _target = _targetFinish;
}

void MovingObstacle::Fields(FieldVisitor& v) {
  v("startPos", startPos);
  v("finishPos", finishPos);
  v("Speed", Speed);
  v("_targetStart", _targetStart);
  v("_targetFinish", _targetFinish);
  v("_target", _target);
}

}  // namespace game
