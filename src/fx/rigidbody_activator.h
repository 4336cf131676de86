#pragma once
// Relays trigger contacts with enemies to two authored callback lists.

#include "platform/scene/callback_list.h"
#include "platform/scene/game_object.h"

namespace game {

class RigidbodyActivator : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  // Invokes Collider_Enter, as an enemy's entry would.
  void Interact() { Collider_Enter.Invoke(); }
  bool InvokeMethod(std::string_view method, const std::string& argument) override;
  void Fields(FieldVisitor& v) override {
    v("Collider_Enter", Collider_Enter);
    v("Collider_Exit", Collider_Exit);
  }

  CallbackList Collider_Enter;
  CallbackList Collider_Exit;
};

}  // namespace game
