/*
 * Hurts the player repeatedly for as long as contact lasts. Trigger and collision events both lead
 * to BeginContact and EndContact, which ignore objects without a player's character. Between them
 * they start and stop a single damage routine, whose handle and victim are kept in members.
 */
#include "combat/obstacle.h"

#include "combat/ability_health.h"
#include "combat/character.h"
#include "combat/i_player_ability.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"

namespace game {

namespace {
// The player's character on `object`, or null: only the player carries the teleport.
Character* PlayerOn(GameObject& object) {
  Character* character = object.GetComponent<Character>();
  return character && character->GetAbility<IPlayerAbility>() ? character : nullptr;
}
}  // namespace

void Obstacle::OnTriggerEnter(Collider& other) { BeginContact(other.gameObject()); }
void Obstacle::OnTriggerExit(Collider& other) { EndContact(other.gameObject()); }

void Obstacle::OnCollisionEnter(Collision& collision) {
  Log::Info("Errro", this);
  if (GameObject* other = collision.gameObject.get()) BeginContact(*other);
}

void Obstacle::OnCollisionExit(Collision& collision) {
  if (GameObject* other = collision.gameObject.get()) EndContact(*other);
}

void Obstacle::BeginContact(GameObject& other) {
  Character* player = PlayerOn(other);
  if (!player) return;
  // Stored before the routine starts, because DealDamage reads its victim from here on each tick.
  _character = Ref<Character>(player);
  // A new touch restarts the ticks, so its first one comes at once.
  if (_damageHandler) StopRoutine(_damageHandler);
  _damageHandler = StartRoutine(DealDamage());
}

void Obstacle::EndContact(GameObject& other) {
  if (!PlayerOn(other)) return;
  if (_damageHandler) StopRoutine(_damageHandler);
}

Routine Obstacle::DealDamage() {
  for (;;) {
    if (Character* character = _character.get())
      if (AbilityHealth* health = character->GetAbility<AbilityHealth>()) health->GiveDamage(Damage);
    // The wait follows the hit, so a touch of 2.5 game seconds with Damage 10 deals hits at 0, 1
    // and 2 seconds, 30 in all.
    co_await Wait(1.0f);
  }
}

void Obstacle::Fields(FieldVisitor& v) {
  v("Damage", Damage);
  v("_character", _character);
}

}  // namespace game
