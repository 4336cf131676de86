#pragma once
// AnimationSystem: the world service that advances every enabled animator in the frame's
// animation phase, in game time. Animators join it when enabled and leave when disabled.

#include <vector>

#include "platform/scene/world.h"

namespace game {

class Animator;

class AnimationSystem final : public WorldService {
 public:
  explicit AnimationSystem(World& world);

  void Add(Animator& animator);
  void Remove(Animator& animator);
  // Advances each animator enabled at the start of the pass; one enabled during the pass starts
  // next frame.
  void Advance(float gameSeconds);
  // Poses every animator whose pose waits (Animator::ApplyDeferredPose): before reading the
  // placement of every object, as a state hash does.
  void ApplyDeferredPoses();
  std::size_t animatorCount() const { return _animators.size() - static_cast<std::size_t>(_holes); }

 private:
  void Compact();
  std::vector<Animator*> _animators;
  int _holes = 0;
};

}  // namespace game
