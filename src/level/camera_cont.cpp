#include "level/camera_cont.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/core/project_settings.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_system.h"

// Framing, in steps: which points matter (CollectPoints), where on screen they may go
// (ScreenBand), the floor's extent (FindFloor), then TargetPosition solves for the focus point and
// the distance. The rotation is fixed, so a point's place on screen is a ratio of linear functions
// of the camera's position: for a given distance, each edge of the allowed band bounds the focus
// point's depth along the level from one side, and stepping back only widens what fits. The camera
// pitches but never turns sideways (levels run along +z), so moving the focus across moves every
// point sideways on screen and nothing else. When the points do not fit with the focus on its usual
// side (after a turn of the route: the enemies and the exit beyond it), the depth is solved with
// every pair of points fitting side by side, then the focus moves across only as far as the points
// need; the camera steps back only when that does not fit either.

namespace game {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The camera's axes and the tangents of its half angles.
struct View {
  Vec3 f, u, r;
  float tanV = 0, tanH = 0, nearZ = 0.3f;
};

// Depths of the focus point (world z) that fit every point, for one distance.
struct Interval {
  float lo = -kInf, hi = kInf;
  bool never = false;  // a point that no depth brings into the band
  bool ok() const { return !never && lo <= hi; }
  // g0 + g1 * z <= 0
  void Keep(float g0, float g1) {
    if (g1 > 1e-6f)
      hi = std::min(hi, -g0 / g1);
    else if (g1 < -1e-6f)
      lo = std::max(lo, -g0 / g1);
    else if (g0 > 0)
      never = true;
  }
};

bool Alive(const GameObject& enemy) {
  if (!enemy.activeInHierarchy()) return false;
  Character* character = enemy.GetComponent<Character>();
  const AbilityHealth* health = character ? character->GetAbility<AbilityHealth>() : nullptr;
  return health && health->HP() > 0;
}

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// The part of the screen framed points may use, in normalised device coordinates (-1 … 1, +y up):
// inside the margins, and the edges of the panels themselves (for the floor rule).
struct CameraCont::Band {
  float left = -1, right = 1, bottom = -1, top = 1;
  float bottomEdge = -1, topEdge = 1;
};

void CameraCont::Fields(FieldVisitor& v) {
  v("CharacterTransform", CharacterTransform);
  v("Distance", Distance);
  v("offset", offset);
  v("smoothSpeed", smoothSpeed);
  v("MaxDistance", MaxDistance);
  v("FrameRadius", FrameRadius);
  v("BodyHeight", BodyHeight);
  v("ExitHeight", ExitHeight);
  v("Margin", Margin);
  v("KeepClear", KeepClear);
}

void CameraCont::Update() {
  if (!CharacterTransform) return;
  Transform& self = transform();
  const Vec3 target = TargetPosition();
  // A new level shows at once, framed, instead of after a glide from the last one's end.
  if (MaxDistance > Distance && _snapPending && (_floorKnown || !_level)) {
    _snapPending = false;
    self.SetPosition(target);
    return;
  }
  // Scaled time: the camera slows with the game while the player aims.
  const float t = math::Clamp01(smoothSpeed * time().deltaTime);
  const Vec3 current = self.position();
  self.SetPosition(current + (target - current) * t);
}

void CameraCont::Snap() {
  if (!CharacterTransform) return;
  transform().SetPosition(TargetPosition());
  _snapPending = false;
}

void CameraCont::FollowLevel() {
  LevelManager* manager = LevelManager::Instance.get();
  Level* level = manager ? manager->GetLevelHandl() : nullptr;
  if (level != _level.get()) {
    _level = level;
    _overview = true;
    _snapPending = true;
    _floorKnown = false;
  }
  if (_overview && level && level->StartPoint && CharacterTransform &&
      Flat(CharacterTransform->position(), level->StartPoint->position()) > 0.3f)
    _overview = false;
}

void CameraCont::CollectPoints(Vec3 hero, bool everyone) {
  const Vec3 up{0, BodyHeight, 0};
  _points.clear();
  _points.push_back(hero);
  _points.push_back(hero + up);
  const Level* level = _level.get();
  if (!level) return;
  if (const Transform* enemies = level->EnemyParent.get()) {
    // The nearest live enemy always, the others while near (all of them until the first hop).
    const Transform* nearest = nullptr;
    float nearestDistance = kInf;
    for (int i = 0; i < enemies->childCount(); ++i) {
      const Transform& enemy = enemies->GetChild(i);
      if (!Alive(enemy.gameObject())) continue;
      const float d = Flat(enemy.position(), hero);
      if ((_overview && everyone) || d <= FrameRadius) {
        _points.push_back(enemy.position());
        _points.push_back(enemy.position() + up);
      } else if (d < nearestDistance) {
        nearestDistance = d;
        nearest = &enemy;
      }
    }
    if (nearest && _points.size() == 2) {
      _points.push_back(nearest->position());
      _points.push_back(nearest->position() + up);
    }
  }
  if (level->Escape && level->Escape->gameObject().activeInHierarchy()) {
    const Vec3 exit = level->Escape->transform().position();
    _points.push_back(exit);
    _points.push_back(exit + Vec3(0, ExitHeight, 0));
  }
}

void CameraCont::FindFloor() {
  _floorKnown = false;
  const Level* level = _level.get();
  const auto floorLayer = ProjectSettings::Get().LayerIndex("Floor");
  if (!level || !floorLayer) return;
  for (const Collider* c : level->gameObject().GetComponentsInChildren<Collider>()) {
    if (c->gameObject().layer() != *floorLayer) continue;
    Vec3 lo, hi;
    c->GetBounds(lo, hi);
    if (lo == hi) continue;  // not in the physics world yet
    _floorMin = _floorKnown ? glm::min(_floorMin, lo) : lo;
    _floorMax = _floorKnown ? glm::max(_floorMax, hi) : hi;
    _floorKnown = true;
  }
}

CameraCont::Band CameraCont::ScreenBand() {
  Band band;
  const Camera* camera = gameObject().GetComponent<Camera>();
  const Vec2 size = camera ? camera->pixelSize() : Vec2(0, 0);
  if (size.x <= 0 || size.y <= 0) return band;
  UiSystem& ui = world()->GetService<UiSystem>();
  // Panels keep their place between frames; lay them out again only for a new screen size.
  if (!KeepClear.empty() && size != _laidOutFor) {
    ui.Layout();
    _laidOutFor = size;
  }
  float top = 0, bottom = size.y, scale = size.y / 1920.0f;
  for (const Ref<UiRect>& rect : KeepClear) {
    if (!rect || !rect->gameObject().activeInHierarchy() || rect->screenMax() == rect->screenMin()) continue;
    if (const Canvas* canvas = rect->gameObject().GetComponentInParent<Canvas>()) scale = ui.ScaleOf(*canvas);
    if ((rect->screenMin().y + rect->screenMax().y) * 0.5f < size.y * 0.5f)
      top = std::max(top, rect->screenMax().y);
    else
      bottom = std::min(bottom, rect->screenMin().y);
  }
  const float m = Margin * scale;
  auto ndcY = [&](float pixelY) { return 1 - 2 * pixelY / size.y; };
  band.topEdge = ndcY(top);
  band.bottomEdge = ndcY(bottom);
  band.top = ndcY(top + m);
  band.bottom = ndcY(bottom - m);
  band.left = -1 + 2 * m / size.x;
  band.right = 1 - 2 * m / size.x;
  if (band.top - band.bottom < 0.2f) band = Band{};  // panels that leave no room: use the screen
  return band;
}

Vec3 CameraCont::TargetPosition() {
  const Vec3 hero = CharacterTransform ? CharacterTransform->position() : Vec3(0, 0, 0);
  const Vec3 forward = transform().forward();
  if (MaxDistance <= Distance) return hero + offset - Distance * forward;

  FollowLevel();
  if (!_floorKnown) FindFloor();
  CollectPoints(hero);
  const Band band = ScreenBand();
  const Camera* camera = gameObject().GetComponent<Camera>();
  View view{forward, transform().up(), transform().right()};
  view.tanV = std::tan(glm::radians((camera ? camera->fieldOfView : 60.0f) * 0.5f));
  view.tanH = view.tanV * (camera ? camera->aspect() : 1.0f);
  view.nearZ = camera ? camera->nearClipPlane : 0.3f;
  const float focusY = hero.y + offset.y;

  // Across, before what must be seen: the floor's middle while the floor is narrower than the view,
  // else the character's side, kept within the floor.
  auto preferredX = [&](float d) {
    const float followed = hero.x + offset.x;
    if (!_floorKnown) return followed;
    const float half = d * view.tanH;
    const float lo = _floorMin.x + half, hi = _floorMax.x - half;
    return lo >= hi ? (_floorMin.x + _floorMax.x) * 0.5f : std::clamp(followed, lo, hi);
  };
  const float kT = band.top * view.tanV, kB = band.bottom * view.tanV;
  const float kR = band.right * view.tanH, kL = band.left * view.tanH;
  // With the focus on the preferred side: each point's side on screen bounds the depth too.
  auto fitOnSide = [&](float d) {
    Interval in;
    const Vec3 base{preferredX(d), focusY, 0};
    const Vec3 &f = view.f, &u = view.u, &r = view.r;
    for (const Vec3& p : _points) {
      const Vec3 a = p - base;
      const float af = glm::dot(a, f) + d, au = glm::dot(a, u), ar = glm::dot(a, r);
      in.Keep(au - kT * af, -u.z + kT * f.z);
      in.Keep(kB * af - au, -kB * f.z + u.z);
      in.Keep(ar - kR * af, -r.z + kR * f.z);
      in.Keep(kL * af - ar, -kL * f.z + r.z);
      in.Keep(view.nearZ - af, f.z);
    }
    return in;
  };
  // A point's depth along the view, for the focus at depth z: depthAt - f.z * z.
  auto depthAt = [&](const Vec3& p, float d) { return (p.y - focusY) * view.f.y + p.z * view.f.z + d; };
  // With the focus free across: p and q fit side by side while p's right limit stays right of q's
  // left one (the pair p, p keeps p in front of the camera). Every pair bounds the depth with the
  // same slope, so the pair of the rightmost right limit and the leftmost left one decides: one
  // pass over the points, not one over their pairs (a level may frame thousands of enemies).
  auto fitAcross = [&](float d) {
    Interval in;
    const Vec3 &f = view.f, &u = view.u;
    float right = -kInf, left = kInf;
    for (const Vec3& p : _points) {
      const float a0 = depthAt(p, d), u0 = (p.y - focusY) * u.y + p.z * u.z;
      in.Keep(u0 - kT * a0, -u.z + kT * f.z);
      in.Keep(kB * a0 - u0, -kB * f.z + u.z);
      in.Keep(view.nearZ - a0, f.z);
      right = std::max(right, p.x - kR * a0);
      left = std::min(left, p.x - kL * a0);
    }
    if (!_points.empty()) in.Keep(right - left, (kR - kL) * f.z);
    return in;
  };
  // Across, for the focus at depth z: the preferred side, moved as little as every point needs.
  auto acrossX = [&](float d, float z) {
    float lo = -kInf, hi = kInf;
    for (const Vec3& p : _points) {
      const float depth = depthAt(p, d) - view.f.z * z;
      lo = std::max(lo, p.x - kR * depth);
      hi = std::min(hi, p.x - kL * depth);
    }
    const float x = preferredX(d);
    return lo <= hi ? std::clamp(x, lo, hi) : (lo + hi) * 0.5f;
  };

  // At the resting distance on the preferred side if all fits there; else moved across (after a
  // turn of the route); stepping back only when even that does not fit.
  float d = Distance;
  bool across = false;
  Interval in = fitOnSide(d);
  if (!in.ok()) {
    across = true;
    in = fitAcross(d);
  }
  if (!in.ok() && _overview && !fitAcross(MaxDistance).ok()) {
    // A level too big to show whole before the first hop: frame the hero and what is near, as
    // after it, rather than a middle of the crowd that leaves the hero off the screen.
    CollectPoints(hero, false);
    across = false;
    in = fitOnSide(d);
    if (!in.ok()) {
      across = true;
      in = fitAcross(d);
    }
  }
  if (!in.ok()) {
    float lo = Distance, hi = MaxDistance;
    for (int i = 0; i < 18; ++i) {
      const float mid = (lo + hi) * 0.5f;
      (fitAcross(mid).ok() ? hi : lo) = mid;
    }
    d = hi;
    in = fitAcross(d);
  }
  float focusZ = hero.z + offset.z;
  if (_floorKnown) {
    // The ground seen along the screen's middle at a band edge lies this far ahead of the focus.
    auto groundAhead = [&](float ndcY) {
      const Vec3 dir = view.f + view.u * (ndcY * view.tanV);
      if (dir.y >= -1e-4f) return kInf;
      return -d * view.f.z + (_floorMax.y - focusY + d * view.f.y) * dir.z / dir.y;
    };
    // The level runs along +z: its near end stays under the bottom panel and its far end under the
    // top one, so the picture shows floor, not the void around it; a level shorter than the view
    // sits in its middle.
    const float nearAhead = groundAhead(band.bottomEdge), farAhead = groundAhead(band.topEdge);
    float lo = std::isfinite(nearAhead) ? _floorMin.z - nearAhead : -kInf;
    float hi = std::isfinite(farAhead) ? _floorMax.z - farAhead : kInf;
    if (lo > hi) lo = hi = (lo + hi) * 0.5f;
    focusZ = std::clamp(focusZ, lo, hi);
  }
  // What must be seen outranks the floor rule; past MaxDistance the band's middle is the best left.
  if (in.ok())
    focusZ = std::clamp(focusZ, in.lo, in.hi);
  else if (!in.never && std::isfinite(in.lo) && std::isfinite(in.hi))
    focusZ = (in.lo + in.hi) * 0.5f;
  return Vec3(across ? acrossX(d, focusZ) : preferredX(d), focusY, focusZ) - d * forward;
}

}  // namespace game
