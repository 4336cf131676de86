/*
 * Makes one copy of a template under the spawner's transform and restarts it on a timer. Start has
 * to find the template first: without a copy, Update returns at once and Replay is not reached.
 */
#include "platform/spawn/template_spawner.h"

#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/particles/particle_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

void TemplateSpawner::Start() {
  const GameObject* original = Assets::Get().FindTemplate(templateName);
  if (!original) {
    Log::Error(fmt::format("TemplateSpawner on '{}': no template \"{}\"", gameObject().Path(), templateName), this);
    return;
  }
  _instance = Ref<GameObject>(&world()->Instantiate(*original, &transform()));
  // The expected events are registered before the first Replay, so they are known when the state
  // starts playing.
  if (auto* animator = _instance->GetComponent<Animator>())
    for (const std::string& name : unhandledEvents) animator->ExpectUnhandledEvent(name);
  if (!state.empty()) Replay();
}

void TemplateSpawner::Update() {
  if (repeat <= 0 || !_instance) return;
  _sinceReplay += time().deltaTime;
  if (_sinceReplay < repeat) return;
  // Subtracting keeps the overshoot: with `repeat` 2 and 2.3 seconds gathered, 0.3 counts towards
  // the next replay.
  _sinceReplay -= repeat;
  Replay();
}

void TemplateSpawner::Replay() {
  GameObject& copy = *_instance;
  if (auto* animator = copy.GetComponent<Animator>(); animator && !state.empty()) {
    animator->Play(state);
  } else if (auto* effect = copy.GetComponent<ParticleSystem>()) {
    effect->Play(true);
  }
}

}  // namespace game
