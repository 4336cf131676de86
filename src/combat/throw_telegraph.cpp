/*
 * Every late update polls the attack and picks one of three states: following the target while a
 * throw is pending, holding the thrown-at spot while the ball flies, or hidden. The change from
 * pending to not pending starts the hold, so last frame's flag is kept. Without an attack or a
 * mark the update does nothing.
 */
#include "combat/throw_telegraph.h"

#include <algorithm>

#include "combat/ability_bullet_attack.h"
#include "combat/bullet.h"

namespace game {

void ThrowTelegraph::Fields(FieldVisitor& v) {
  v("Attack", Attack);
  v("Mark", Mark);
  v("Line", Line);
  v("LineColor", LineColor);
  v("StartScale", StartScale);
  v("LineLift", LineLift);
  v("AfterThrowSeconds", AfterThrowSeconds);
}

AbilityBulletAttack* ThrowTelegraph::Owner() {
  // Looked up once and kept; while none is found, each call searches again.
  if (!Attack) Attack = gameObject().GetComponent<AbilityBulletAttack>();
  return Attack.get();
}

bool ThrowTelegraph::showing() const { return Mark && Mark->activeSelf(); }

Vec3 ThrowTelegraph::markPosition() const { return Mark ? Mark->transform().position() : Vec3(0); }

void ThrowTelegraph::Hide() {
  if (Mark && Mark->activeSelf()) Mark->SetActive(false);
  if (Line) Line->SetEnabled(false);
}

void ThrowTelegraph::LateUpdate() {
  AbilityBulletAttack* attack = Owner();
  GameObject* mark = Mark.get();
  if (!attack || !mark) return;
  const bool pending = attack->ThrowPending();
  const GameObject* target = attack->currentTarget.get();
  const Bullet* ball = attack->waterBall.get();
  const bool ballFlying = ball && ball->gameObject().activeInHierarchy();
  if (_wasThrowing && !pending) {
    // The ball has just left the hand (or the throw found no one): the spot it was thrown at stays
    // marked while that ball flies.
    _afterThrow = ballFlying ? AfterThrowSeconds : 0;
    _thrownAt = attack->lastThrowTarget();
  }
  _wasThrowing = pending;
  Vec3 at{0, 0, 0};
  float scale = 1;
  if (pending && target) {
    at = target->transform().position();
    // With StartScale 1.8, progress 0 gives 1.8, 0.5 gives 1.4 and 1 gives 1.
    scale = StartScale + (1 - StartScale) * attack->ChargeProgress();
  } else if (_afterThrow > 0 && ballFlying) {
    _afterThrow -= time().deltaTime;
    at = _thrownAt;
  } else {
    // Dropping the time left keeps a ball that becomes active later from bringing the old spot
    // back.
    _afterThrow = 0;
    Hide();
    return;
  }
  if (!mark->activeSelf()) mark->SetActive(true);
  mark->transform().SetPosition(Vec3(at.x, at.y + LineLift, at.z));
  mark->transform().SetLocalScale(Vec3(scale, 1, scale));
  if (LineRenderer* line = Line.get()) {
    const Vec3 from = transform().position();
    line->SetEnabled(true);
    // Both points below are world positions, so the line must not apply its own transform.
    line->useWorldSpace = true;
    line->SetPositionCount(2);
    line->SetPosition(0, Vec3(from.x, from.y + LineLift, from.z));
    line->SetPosition(1, Vec3(at.x, at.y + LineLift, at.z));
    line->SetColors(LineColor, LineColor);
  }
}

}  // namespace game
