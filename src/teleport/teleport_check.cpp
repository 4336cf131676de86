#include "teleport/teleport_check.h"

#include "platform/physics/collider.h"

namespace game {

void TeleportCheck::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Wall")) IsCanTeleport = false;
}

void TeleportCheck::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Wall")) IsCanTeleport = true;
}

}  // namespace game
