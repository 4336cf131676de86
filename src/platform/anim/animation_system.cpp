/*
 * Keeps a list of animators and advances them in the world's animation phase. Each listed animator
 * stores its own index, so a second Add does nothing and Remove needs no search. Compact moves
 * entries and rewrites those indices, so it runs only outside the loop.
 */
#include "platform/anim/animation_system.h"

#include "platform/anim/animator.h"

namespace game {

AnimationSystem::AnimationSystem(World& world) {
  world.AddPhaseHook(Phase::Animation, [this, &world] { Advance(world.time.deltaTime); });
}

void AnimationSystem::Add(Animator& animator) {
  if (animator._systemIndex >= 0) return;
  animator._systemIndex = static_cast<int>(_animators.size());
  _animators.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
  if (animator._systemIndex < 0) return;
  // Leave a hole: the list may be under iteration (a handler deactivating an object).
  _animators[static_cast<std::size_t>(animator._systemIndex)] = nullptr;
  animator._systemIndex = -1;
  ++_holes;
}

void AnimationSystem::Compact() {
  std::size_t out = 0;
  for (Animator* a : _animators) {
    if (!a) continue;
    a->_systemIndex = static_cast<int>(out);
    _animators[out++] = a;
  }
  _animators.resize(out);
  _holes = 0;
}

void AnimationSystem::Advance(float gameSeconds) {
  if (_holes > 0) Compact();
  // The count is fixed before the loop, so an animator added meanwhile first advances on the next
  // call; indexing stays valid if the list reallocates.
  const std::size_t n = _animators.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Animator* a = _animators[i]) a->Advance(gameSeconds);
  if (_holes > 0) Compact();
}

void AnimationSystem::ApplyDeferredPoses() {
  for (Animator* a : _animators)
    if (a) a->ApplyDeferredPose();
}

}  // namespace game
