// Liveness of handles, instantiation with ref remapping, hierarchy queries and transforms.

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/scene/hierarchy_dump.h"
#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

// Holds refs in the shapes a copy has to deal with: single ones to objects and to a component, a
// list of them, and refs inside nested structs. The names passed to the visitor are also the keys
// that the dump writes.
class Linker : public Behaviour {
 public:
  struct Entry {
    // The nested struct has a Fields of its own so that a visitor can reach the ref inside each
    // element of entries.
    void Fields(FieldVisitor& v) { v("target", target); v("weight", weight); }
    Ref<GameObject> target;
    float weight = 0;
  };
  void Fields(FieldVisitor& v) override {
    v("self", self);
    v("child", child);
    v("childTransform", childTransform);
    v("outside", outside);
    v("list", list);
    v("entries", entries);
  }
  Ref<GameObject> self, child, outside;
  Ref<Transform> childTransform;
  std::vector<Ref<Linker>> list;
  std::vector<Entry> entries;
};

TEST(SceneRef, DestroyedObjectReadsAsNoneAtOnceAndForever) {
  TestWorld t;
  GameObject& a = t.world.CreateGameObject("A");
  Ref<GameObject> ref(a), copy = ref;
  // A handle to a component of the object must go dead together with the object's own handles.
  Ref<Transform> tref(a.transform());
  t.world.Destroy(a);
  EXPECT_TRUE(ref) << "alive until the end of the frame";
  t.Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(tref);
  EXPECT_EQ(ref.get(), nullptr);
  // A new object reusing the slot does not revive the old handle.
  GameObject& b = t.world.CreateGameObject("B");
  EXPECT_FALSE(ref);
  EXPECT_TRUE(Ref<GameObject>(b));
  // Two handles that differ in target stay unequal even if the new object sits where the old one
  // was.
  EXPECT_NE(Ref<GameObject>(b), ref);
}

// Handles kept in a hashed set are found by what == compares, before and after their object goes:
// a hash of the object's address changed when the object died, and the set lost the handle.
TEST(SceneRef, AHashedSetFindsAHandleBeforeAndAfterItsObjectGoes) {
  TestWorld t;
  GameObject& a = t.world.CreateGameObject("A");
  GameObject& other = t.world.CreateGameObject("Other");
  // Needs both std::hash and == for Ref, and the two must agree also once the object is dead.
  std::unordered_set<Ref<GameObject>> seen{Ref<GameObject>(a), Ref<GameObject>(other)};
  const Ref<GameObject> ref(a);
  EXPECT_EQ(seen.count(ref), 1u);
  t.world.Destroy(a);
  t.Step();
  ASSERT_FALSE(ref);
  EXPECT_EQ(seen.count(ref), 1u) << "the dead handle is still the one in the set";
  // Erasing by a dead handle works as well, so such a set can be cleaned up after its objects are
  // gone.
  EXPECT_EQ(seen.erase(ref), 1u);
  EXPECT_EQ(seen.count(Ref<GameObject>(other)), 1u);
  GameObject& reuse = t.world.CreateGameObject("Reuse");  // may take the freed slot
  // A new object must not be taken for the old one, even at the same slot or address.
  EXPECT_EQ(seen.count(Ref<GameObject>(reuse)), 0u);
  EXPECT_EQ(std::hash<Ref<GameObject>>{}(ref), std::hash<Ref<GameObject>>{}(Ref<GameObject>(ref)));
}

TEST(SceneInstantiate, RefsInsideTheCopyPointToTheCopyAndRefsOutsideStay) {
  TestWorld t;
  GameObject& outside = t.world.CreateGameObject("Outside");
  auto templ = GameObject::CreateDetached("T");
  GameObject& child = templ->CreateChild("Child");
  Linker& rootLinker = templ->AddComponent<Linker>();
  Linker& childLinker = child.AddComponent<Linker>();
  rootLinker.self = templ.get();
  rootLinker.child = &child;
  rootLinker.childTransform = &child.transform();
  rootLinker.outside = &outside;
  // The child comes before the root here, so the checks by index also show that the copy keeps the
  // order of the list.
  rootLinker.list = {&childLinker, &rootLinker};
  rootLinker.entries = {{&child, 2.5f}, {&outside, 1}};

  // A yaw of 90 degrees turns forward from (0, 0, 1) to (1, 0, 0), which is what the last check of
  // forward().x expects.
  GameObject& copy = t.world.Instantiate(*templ, Vec3(1, 2, 3), math::Euler(0, 90, 0));
  GameObject& copyChild = copy.child(0);
  Linker& l = *copy.GetComponent<Linker>();
  EXPECT_EQ(l.self.get(), &copy);
  EXPECT_EQ(l.child.get(), &copyChild);
  EXPECT_EQ(l.childTransform.get(), &copyChild.transform());
  // The target is not part of the copied hierarchy, so the ref has to stay as it was.
  EXPECT_EQ(l.outside.get(), &outside);
  ASSERT_EQ(l.list.size(), 2u);
  EXPECT_EQ(l.list[0].get(), copyChild.GetComponent<Linker>());
  EXPECT_EQ(l.list[1].get(), &l);
  EXPECT_EQ(l.entries[0].target.get(), &copyChild);
  EXPECT_FLOAT_EQ(l.entries[0].weight, 2.5f);
  EXPECT_EQ(l.entries[1].target.get(), &outside);
  // The template is untouched.
  EXPECT_EQ(rootLinker.self.get(), templ.get());
  EXPECT_NE(copy.GetInstanceID(), templ->GetInstanceID());
  EXPECT_NEAR(copy.transform().position().y, 2, 1e-6);
  EXPECT_NEAR(copy.transform().forward().x, 1, 1e-6);
}

TEST(SceneInstantiate, ComponentOverloadReturnsTheCopysComponent) {
  TestWorld t;
  auto templ = GameObject::CreateDetached("T");
  templ->AddComponent<Linker>();
  // Two components of one type on the same object: the call must return the counterpart of the one
  // passed in, not the first match.
  Linker& second = templ->AddComponent<Linker>();
  Linker& copy = t.world.Instantiate(second);
  std::vector<Linker*> all;
  copy.gameObject().GetComponents(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(&copy, all[1]);
}

TEST(SceneQueries, ComponentsInChildrenOwnFirstThenDepthFirstSkippingInactive) {
  TestWorld t;
  GameObject& root = t.world.CreateGameObject("R");
  GameObject& a = root.CreateChild("A");
  GameObject& a1 = a.CreateChild("A1");
  GameObject& b = root.CreateChild("B");
  GameObject& b1 = b.CreateChild("B1");
  // Components are added in mixed order, so the order of the results can come from the hierarchy
  // alone and not from creation.
  for (GameObject* o : {&b1, &a1, &root, &b, &a}) o->AddComponent<Linker>().SetName(o->name());
  b.SetActive(false);
  std::vector<std::string> names;
  for (Linker* l : root.GetComponentsInChildren<Linker>()) names.push_back(l->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"R", "A", "A1"}));
  names.clear();
  // With true, inactive objects are included, which brings back B and the B1 below it.
  for (Linker* l : root.GetComponentsInChildren<Linker>(true)) names.push_back(l->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"R", "A", "A1", "B", "B1"}));
  // An inactive root still searches its own components and its active children.
  root.SetActive(false);
  // R, A and A1 are counted although the root is off. B is still switched off itself, so it and B1
  // stay out.
  EXPECT_EQ(root.GetComponentsInChildren<Linker>().size(), 3u);
}

// Kinds a component can be asked to be: a base, an interface beside the base (its part sits at an
// offset from the component's), and unrelated ones.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual int Speak() const = 0;
};
class Animal : public Behaviour {};
class Dog : public Animal, public Speaker {
 public:
  int Speak() const override { return 7; }
};
class Rock : public Component {};

// Type checks go through each type's remembered answers; they must agree with the language's own
// cast, for every kind and on every ask, for objects of different types asked in turn.
TEST(SceneQueries, GetComponentFindsBasesAndInterfacesLikeACast) {
  TestWorld t;
  GameObject& dogObject = t.world.CreateGameObject("Dog");
  Dog& dog = dogObject.AddComponent<Dog>();
  GameObject& rockObject = t.world.CreateGameObject("Rock");
  Rock& rock = rockObject.AddComponent<Rock>();
  // The first round may have to work the answers out, and later rounds can use remembered ones.
  // Asking the dog and the rock in turn shows whether an answer for one type leaks into the other.
  for (int ask = 0; ask < 3; ++ask) {
    SCOPED_TRACE(ask);
    EXPECT_EQ(dogObject.GetComponent<Dog>(), &dog);
    EXPECT_EQ(dogObject.GetComponent<Animal>(), &dog);
    EXPECT_EQ(dogObject.GetComponent<Behaviour>(), &dog);
    Speaker* speaker = dogObject.GetComponent<Speaker>();
    // The Speaker part has a different address from the Dog, so a pointer that was merely
    // reinterpreted would fail here. The assert also guards the call below against null.
    ASSERT_EQ(speaker, dynamic_cast<Speaker*>(&dog));
    EXPECT_EQ(speaker->Speak(), 7);
    EXPECT_EQ(dogObject.GetComponent<Rock>(), nullptr);
    EXPECT_EQ(dogObject.GetComponent<Transform>(), &dogObject.transform());
    EXPECT_EQ(rockObject.GetComponent<Rock>(), &rock);
    EXPECT_EQ(rockObject.GetComponent<Speaker>(), nullptr);
    EXPECT_EQ(rockObject.GetComponent<Animal>(), nullptr);
    // Every component is a Component, so the first one wins, and that is the transform rather than
    // the Rock.
    EXPECT_EQ(rockObject.GetComponent<Component>(), &rockObject.transform());
  }
  // A copy's components are answered the same way.
  GameObject& copy = t.world.Instantiate(dogObject);
  EXPECT_EQ(copy.GetComponent<Speaker>(), dynamic_cast<Speaker*>(copy.GetComponent<Dog>()));
  EXPECT_EQ(copy.GetComponents<Animal>().size(), 1u);
}

TEST(SceneQueries, TagsCompareByNameOrById) {
  TestWorld t;
  GameObject& o = t.world.CreateGameObject("O");
  // A default TagId stands for "Untagged", the tag a new object starts with.
  const TagId enemy{"Enemy"}, untagged;
  EXPECT_TRUE(o.CompareTag(untagged));
  EXPECT_TRUE(o.CompareTag("Untagged"));
  o.SetTag("Enemy");
  EXPECT_TRUE(o.CompareTag(enemy));
  EXPECT_TRUE(o.transform().CompareTag(TagId("Enemy")));
  EXPECT_FALSE(o.CompareTag(untagged));
  EXPECT_FALSE(o.CompareTag(TagId("Enemies")));
  EXPECT_EQ(enemy.name(), "Enemy");
  EXPECT_TRUE(t.world.Instantiate(o).CompareTag(enemy)) << "a copy keeps the tag";
}

// A size no other test's component has, so its blocks come from a slab of their own.
class Probe : public Behaviour {
 public:
  // Fills the class up to 1000 bytes whatever the size of Behaviour, which must stay below that
  // for the array length to be valid.
  char payload[1000 - sizeof(Behaviour)] = {};
};
class alignas(64) WideComponent : public Behaviour {
 public:
  float lanes[16] = {};
};

// Components of one class sit side by side, freed blocks are reused, and a class that needs more
// alignment than the slabs give still gets it.
TEST(SceneMemory, ComponentsOfAClassArePackedAndReused) {
  // Compared as a difference because other blocks may be live already. The world sits in an inner
  // scope so that it is gone before the second count.
  const std::size_t liveBefore = detail::ComponentMemory::liveBlocks();
  {
    TestWorld t;
    std::vector<Probe*> probes;
    for (int i = 0; i < 32; ++i) probes.push_back(&t.world.CreateGameObject("A").AddComponent<Probe>());
    int adjacent = 0;
    // Neighbours should be one block apart, the size rounded up to a multiple of 16: a size of
    // 1000 gives 1015 / 16 = 63, and 63 * 16 = 1008.
    for (std::size_t i = 1; i < probes.size(); ++i)
      adjacent += reinterpret_cast<char*>(probes[i]) - reinterpret_cast<char*>(probes[i - 1]) ==
                  static_cast<std::ptrdiff_t>((sizeof(Probe) + 15) / 16 * 16);
    // 32 probes make 31 neighbouring pairs, so up to two pairs may be apart, as where one slab
    // ends and another begins.
    EXPECT_GE(adjacent, 29) << "slabs hold them in creation order";
    Probe* gone = probes[10];
    t.world.Destroy(probes[10]->gameObject());
    // The block is given back at the end of the frame, not by the Destroy call, so the step has to
    // come before the next allocation.
    t.Step();
    // gone is compared as an address and not read through, since its object no longer exists.
    EXPECT_EQ(&t.world.CreateGameObject("B").AddComponent<Probe>(), gone) << "the freed block is used again";
    WideComponent& wide = t.world.CreateGameObject("W").AddComponent<WideComponent>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&wide) % 64, 0u);
    EXPECT_EQ(t.world.CreateGameObject("W2").GetComponent<WideComponent>(), nullptr);
  }
  EXPECT_EQ(detail::ComponentMemory::liveBlocks(), liveBefore) << "every block came back";
}

TEST(SceneQueries, FindByPathAndFindObjectOfType) {
  TestWorld t;
  GameObject& cam = t.world.CreateGameObject("Main Camera");
  GameObject& ui = cam.CreateChild("Camera_UI");
  GameObject& point = ui.CreateChild("Point");
  EXPECT_EQ(t.world.Find("Main Camera/Camera_UI/Point"), &point);
  EXPECT_EQ(t.world.Find("Main Camera"), &cam);
  EXPECT_EQ(t.world.Find("Main Camera/Nope"), nullptr);
  // A path starts at a root object, so the name of a nested object alone finds nothing.
  EXPECT_EQ(t.world.Find("Camera_UI"), nullptr);

  EXPECT_EQ(t.world.FindObjectOfType<Linker>(), nullptr);
  GameObject& inactive = t.world.CreateGameObject("Inactive");
  inactive.AddComponent<Linker>();
  inactive.SetActive(false);
  // The one Linker in the world sits on an inactive object, and such objects are passed over.
  EXPECT_EQ(t.world.FindObjectOfType<Linker>(), nullptr);
  Linker& l = point.AddComponent<Linker>();
  l.SetEnabled(false);
  // A disabled component still counts as long as its object is active.
  EXPECT_EQ(t.world.FindObjectOfType<Linker>(), &l);
}

TEST(SceneQueries, UnloadSceneKeepsDontDestroyOnLoad) {
  TestWorld t;
  GameObject& keep = t.world.CreateGameObject("Keep");
  GameObject& keepChild = keep.CreateChild("Child");
  t.world.CreateGameObject("Go");
  // Asking for the child keeps the whole tree it belongs to: its root is the one object left after
  // the unload.
  t.world.DontDestroyOnLoad(keepChild);
  t.world.UnloadScene();
  t.Step();
  ASSERT_EQ(t.world.rootCount(), 1u);
  EXPECT_EQ(&t.world.root(0), &keep);
}

// Marking stops at a transform that is already dirty; what was never read in between must still
// see every later move of a parent, in its placement and in its change count.
TEST(SceneTransform, UnreadChildrenSeeEveryMoveOfTheirParents) {
  TestWorld t;
  GameObject& root = t.world.CreateGameObject("Root");
  GameObject& mid = root.CreateChild("Mid");
  GameObject& leaf = mid.CreateChild("Leaf");
  mid.transform().SetLocalPosition({0, 1, 0});
  leaf.transform().SetLocalPosition({0, 0, 1});
  // Reading the position brings the leaf up to date, so the moves below start from a clean
  // transform.
  EXPECT_EQ(leaf.transform().position(), Vec3(0, 1, 1));
  std::uint32_t seen = leaf.transform().changeCount();
  // The leaf is left unread (dirty) through several moves of its parents in one frame.
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    root.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
    mid.transform().SetLocalRotation(math::Euler(0, 90.0f * static_cast<float>(i), 0));
    // The count alone is read in the loop, not the position, so the leaf stays dirty and the next
    // move meets transforms that are already marked.
    const std::uint32_t now = leaf.transform().changeCount();
    EXPECT_NE(now, seen);
    seen = now;
  }
  // Three passes leave the root at x = 3 and mid at local y = 1 with a yaw of 270 degrees. That
  // yaw turns (0, 0, 1) into (-1, 0, 0), so the leaf should be at (2, 1, 0).
  const Vec3 expected = Vec3(3, 1, 0) + math::Euler(0, 270, 0) * Vec3(0, 0, 1);
  EXPECT_NEAR(glm::distance(leaf.transform().position(), expected), 0, 1e-5f);
  // Re-parenting counts as a move below it, whatever the new parents' own counts are.
  GameObject& other = t.world.CreateGameObject("Other");
  // Moves the new parent several times so that its count has a history of its own; it ends at z =
  // 4.
  for (int i = 0; i < 5; ++i) other.transform().SetLocalPosition({0, 0, static_cast<float>(i)});
  const std::uint32_t midBefore = mid.transform().changeCount(), leafBefore = leaf.transform().changeCount();
  // With false the local placement is kept, so mid moves to (0, 1, 4) in the world and the leaf to
  // (-1, 1, 4).
  mid.transform().SetParent(&other.transform(), false);
  // Exactly one more, so the count goes on from the object's own value and takes nothing from the
  // new parent's.
  EXPECT_EQ(mid.transform().changeCount(), midBefore + 1);
  EXPECT_EQ(leaf.transform().changeCount(), leafBefore + 1);
  EXPECT_NEAR(glm::distance(leaf.transform().position(), Vec3(0, 1, 4) + math::Euler(0, 270, 0) * Vec3(0, 0, 1)), 0,
              1e-5f);
}

TEST(SceneTransform, WorldPlacementThroughParentsAndReparenting) {
  TestWorld t;
  GameObject& p = t.world.CreateGameObject("P");
  p.transform().SetLocalPosition({10, 0, 0});
  p.transform().SetLocalRotation(math::Euler(0, 90, 0));
  p.transform().SetLocalScale({2, 2, 2});
  GameObject& c = p.CreateChild("C");
  c.transform().SetLocalPosition({0, 0, 1});
  // Scale comes first, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), the yaw turns it
  // to (2, 0, 0), and the parent's x = 10 makes it 12.
  EXPECT_NEAR(c.transform().position().x, 12, 1e-5);
  EXPECT_NEAR(c.transform().position().z, 0, 1e-5);
  EXPECT_NEAR(c.transform().lossyScale().y, 2, 1e-6);
  const auto before = c.transform().changeCount();
  p.transform().SetPosition({0, 0, 0});
  EXPECT_GT(c.transform().changeCount(), before) << "a parent's move counts as a move of the child";
  EXPECT_NEAR(c.transform().position().x, 2, 1e-5);
  // Without the second argument the world placement is kept, so the child stays at x = 2 and still
  // faces along x. It also becomes a second root.
  c.transform().SetParent(nullptr);
  EXPECT_NEAR(c.transform().position().x, 2, 1e-5);
  EXPECT_NEAR(c.transform().forward().x, 1, 1e-5);
  EXPECT_EQ(t.world.rootCount(), 2u);
  // With false the local values are kept instead: the x = 2 and yaw of 90 it had as a root now
  // count relative to P.
  c.transform().SetParent(&p.transform(), false);
  EXPECT_NEAR(c.transform().localPosition().x, 2, 1e-5);
  // The two yaws add up to 180 degrees, which turns (0, 0, 1) into (0, 0, -1).
  EXPECT_NEAR(c.transform().TransformDirection({0, 0, 1}).z, -1, 1e-5) << "local yaw 90 under a parent yawed 90";
  // The world position has to be turned into a local one through a scaled and rotated parent, and
  // reading it back must give the same value.
  c.transform().SetPosition({5, 5, 5});
  EXPECT_NEAR(c.transform().position().y, 5, 1e-5);
}

TEST(SceneTransform, ReparentUnderInactiveParentDeactivates) {
  TestWorld t;
  GameObject& off = t.world.CreateGameObject("Off");
  off.SetActive(false);
  GameObject& a = t.world.CreateGameObject("A");
  EXPECT_TRUE(a.activeInHierarchy());
  a.transform().SetParent(&off.transform());
  EXPECT_FALSE(a.activeInHierarchy());
  // The object's own flag is untouched; it is inactive only through its parent.
  EXPECT_TRUE(a.activeSelf());
}

TEST(SceneLayer, LayerChangeCountMovesOnlyWhenALayerChanges) {
  auto o = GameObject::CreateDetached("Coin");
  // The count is shared by all objects, so the test compares against its value at the start
  // instead of zero.
  const std::uint64_t start = GameObject::LayerChangeCount();
  // A new object is on layer 0 already, so this changes nothing and must not be counted.
  o->SetLayer(0);
  EXPECT_EQ(GameObject::LayerChangeCount(), start);
  o->SetLayer(5);
  EXPECT_EQ(GameObject::LayerChangeCount(), start + 1);
  o->SetLayer(37);  // kept to 0..31: 37 is layer 5 again
  EXPECT_EQ(o->layer(), 5);
  EXPECT_EQ(GameObject::LayerChangeCount(), start + 1);
  o->SetLayer(0);
  EXPECT_EQ(GameObject::LayerChangeCount(), start + 2);
}

TEST(SceneDump, WritesPlacementComponentsAndRefPaths) {
  auto root = GameObject::CreateDetached("Root");
  GameObject& child = root->CreateChild("Child");
  child.SetLayer(3);
  child.transform().SetLocalPosition({1, 2, 3});
  Linker& l = root->AddComponent<Linker>();
  l.child = &child;
  l.childTransform = &child.transform();
  const auto j = DumpHierarchy(*root);
  EXPECT_EQ(j["name"], "Root");
  // The Linker is at index 0, so the transform that each object has is not listed as a component.
  EXPECT_EQ(j["components"][0]["type"], "Linker");
  // Refs are written as paths below the dumped root; a ref to a component adds "#" and its type.
  EXPECT_EQ(j["components"][0]["child"], "@Child");
  EXPECT_EQ(j["components"][0]["childTransform"], "@Child#Transform");
  // Layers are written by name, and the 3 set above has the name "Floor".
  EXPECT_EQ(j["children"][0]["layer"], "Floor");
  // The position is an array in x, y, z order, so index 1 is the y of 2.
  EXPECT_EQ(j["children"][0]["position"][1], 2.0);
}

}  // namespace
}  // namespace game
