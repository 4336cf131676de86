#include "fx/add_force_to.h"

#include "platform/physics/rigidbody.h"

namespace game {

void AddForceTo::Start() {
  // A missing body is a fault of the authored template; nothing to push.
  if (Rigidbody* body = gameObject().GetComponent<Rigidbody>())
    body->AddForce(-force * transform().forward(), ForceMode::Force);
}

}  // namespace game
