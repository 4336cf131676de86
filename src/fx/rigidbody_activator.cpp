/*
 * Lets only colliders tagged "Enemy" through to the callback lists, and exposes Interact by name.
 */
#include "fx/rigidbody_activator.h"

#include "platform/physics/collider.h"

namespace game {

void RigidbodyActivator::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Enemy")) Collider_Enter.Invoke();
}

void RigidbodyActivator::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Enemy")) Collider_Exit.Invoke();
}

bool RigidbodyActivator::InvokeMethod(std::string_view method, const std::string&) {
  // False tells the caller that the name was not handled here.
  if (method != "Interact") return false;
  Interact();
  return true;
}

}  // namespace game
