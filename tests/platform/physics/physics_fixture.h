#pragma once
// A headless world with helpers that place colliders and bodies in a few lines, and a behaviour
// that writes the contact events it receives into a journal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "support/test_world.h"

namespace game::test {

// Writes "Enter Other", "Exit Other", "Hit Other", "Unhit Other" with its object's name in front.
class ContactJournal : public Behaviour {
 public:
  ContactJournal() = default;
  explicit ContactJournal(std::vector<std::string>* sink) : journal(sink) {}
  void OnTriggerEnter(Collider& other) override { Note("Enter", other.gameObject().name()); }
  void OnTriggerExit(Collider& other) override { Note("Exit", other.gameObject().name()); }
  void OnCollisionEnter(Collision& c) override {
    last = c;
    Note("Hit", c.gameObject->name());
  }
  void OnCollisionExit(Collision& c) override { Note("Unhit", c.gameObject->name()); }
  void Note(const char* what, const std::string& other) {
    if (journal) journal->push_back(gameObject().name() + " " + what + " " + other);
  }
  std::vector<std::string>* journal = nullptr;
  Collision last;
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { ProjectSettings::Get().Reset(); }
  void TearDown() override { ProjectSettings::Get().Reset(); }

  PhysicsWorld& physics() { return PhysicsWorld::Of(tw.world); }
  int Layer(const char* name) { return *ProjectSettings::Get().LayerIndex(name); }

  GameObject& Object(const std::string& name, Vec3 position, int layer = 0) {
    GameObject& o = tw.world.CreateGameObject(name);
    o.transform().SetPosition(position);
    o.SetLayer(layer);
    return o;
  }
  BoxCollider& Box(const std::string& name, Vec3 position, Vec3 size, int layer = 0, bool trigger = false) {
    auto& c = Object(name, position, layer).AddComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  SphereCollider& Sphere(const std::string& name, Vec3 position, float radius, int layer = 0, bool trigger = false) {
    auto& c = Object(name, position, layer).AddComponent<SphereCollider>();
    c.radius = radius;
    c.isTrigger = trigger;
    return c;
  }
  CapsuleCollider& Capsule(const std::string& name, Vec3 position, float radius, float height, int layer = 0) {
    auto& c = Object(name, position, layer).AddComponent<CapsuleCollider>();
    c.radius = radius;
    c.height = height;
    return c;
  }
  // A rigid body made before its collider, as content lists them.
  template <class C>
  Rigidbody& AddBody(C& collider, bool kinematic, float mass = 1) {
    auto& rb = collider.gameObject().template AddComponent<Rigidbody>();
    rb.isKinematic = kinematic;
    rb.mass = mass;
    return rb;
  }
  ContactJournal& Listen(GameObject& o) { return o.AddComponent<ContactJournal>(&journal); }

  TestWorld tw;
  std::vector<std::string> journal;
};

}  // namespace game::test
