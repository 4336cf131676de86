// A template is instanced by copying each of its components: a field that the copy leaves out is
// silently lost on every instance. This test gives every field of every registered component type
// a value that is not its default, instances the template and names each field the copy changed.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "platform/core/fields.h"
#include "platform/scene/component_type.h"
#include "platform/scene/hierarchy_dump.h"
#include "support/test_world.h"

namespace game {
namespace {

// Stands in for an asset: nothing reads through it while the copy stays inactive.
char gFakeAsset;

// Moves every field away from what it held: flips, offsets, one more list element, a ref to the
// template's own object or one of its components where the ref's type allows it.
class Spoiler final : public FieldVisitor {
 public:
  explicit Spoiler(GameObject& root) : _root(root) {}

  void Visit(std::string_view, bool& v) override { v = !v; }
  void Visit(std::string_view, int& v) override { v += 3; }
  void Visit(std::string_view, float& v) override { v += 0.75f; }
  void Visit(std::string_view, std::string& v) override { v += "-x"; }
  void Visit(std::string_view, Vec2& v) override { v += Vec2(1.5f, -2.5f); }
  void Visit(std::string_view, Vec3& v) override { v += Vec3(1.5f, -2.5f, 3.5f); }
  void Visit(std::string_view, Quat& v) override { v = math::Euler(Vec3(10, 20, 30)) * v; }
  void Visit(std::string_view, Rgba& v) override { v = Rgba(1.0f - v.r, 0.25f, 1.0f - v.b, 0.5f); }
  void Visit(std::string_view, LayerSet& v) override { v = LayerSet(v.bits() ^ 0x0F0u); }
  void VisitEnum(std::string_view, int& v, std::span<const EnumValueName> names) override {
    for (const auto& e : names)
      if (e.value != v) {
        v = e.value;
        return;
      }
  }
  void VisitRef(std::string_view, RefField& ref) override {
    if (ref.Accepts(&_root)) {
      ref.Assign(&_root);
      return;
    }
    for (std::size_t i = 0; i < _root.componentCount(); ++i)
      if (Component& c = _root.componentAt(i); ref.Accepts(&c)) {
        ref.Assign(&c);
        return;
      }
  }
  void VisitAsset(std::string_view name, AssetRefBase& a) override { a.AssignUntyped(&gFakeAsset, std::string(name)); }
  void VisitList(std::string_view, ListField& list) override {
    list.Resize(list.Size() + 1);
    for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(i, *this);
  }
  void VisitRecord(std::string_view, RecordField& record) override { record.VisitFields(*this); }

 private:
  GameObject& _root;
};

// Every leaf field as "path = value", refs as paths inside `root`, so that a template and its copy
// read alike when nothing was lost.
class Reader final : public FieldVisitor {
 public:
  explicit Reader(const GameObject& root) : _root(root) {}
  std::vector<std::pair<std::string, std::string>> fields;

  void Visit(std::string_view n, bool& v) override { Put(n, v ? "true" : "false"); }
  void Visit(std::string_view n, int& v) override { Put(n, std::to_string(v)); }
  void Visit(std::string_view n, float& v) override { Put(n, std::to_string(v)); }
  void Visit(std::string_view n, std::string& v) override { Put(n, '"' + v + '"'); }
  void Visit(std::string_view n, Vec2& v) override { Put(n, fmt::format("{} {}", v.x, v.y)); }
  void Visit(std::string_view n, Vec3& v) override { Put(n, fmt::format("{} {} {}", v.x, v.y, v.z)); }
  void Visit(std::string_view n, Quat& v) override { Put(n, fmt::format("{} {} {} {}", v.x, v.y, v.z, v.w)); }
  void Visit(std::string_view n, Rgba& v) override { Put(n, fmt::format("{} {} {} {}", v.r, v.g, v.b, v.a)); }
  void Visit(std::string_view n, LayerSet& v) override { Put(n, std::to_string(v.bits())); }
  void VisitEnum(std::string_view n, int& v, std::span<const EnumValueName>) override { Put(n, std::to_string(v)); }
  void VisitRef(std::string_view n, RefField& ref) override {
    Object* o = ref.Get();
    Put(n, !o ? "none" : RefPath(*o, _root).empty() ? "outside:" + o->name() : RefPath(*o, _root));
  }
  void VisitAsset(std::string_view n, AssetRefBase& a) override {
    Put(n, a ? fmt::format("{}:{}", a.untyped(), a.name()) : std::string("none"));
  }
  void VisitList(std::string_view n, ListField& list) override {
    Put(n, fmt::format("{} elements", list.Size()));
    Nest(n, [&] {
      for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(i, *this);
    });
  }
  void VisitRecord(std::string_view n, RecordField& record) override {
    Nest(n, [&] { record.VisitFields(*this); });
  }

 private:
  void Put(std::string_view n, std::string value) { fields.emplace_back(_prefix + std::string(n), std::move(value)); }
  template <class F>
  void Nest(std::string_view n, F&& body) {
    const std::string outer = _prefix;
    _prefix += std::string(n) + ".";
    body();
    _prefix = outer;
  }
  const GameObject& _root;
  std::string _prefix;
};

// Listed fields that are the state of one live object, not authored: a copy starts without them.
bool IsLiveState(const std::string& type, const std::string& field) {
  static const std::set<std::pair<std::string, std::string>> kLive = {
      {"Bullet", "next"},         {"Character", "next"}, {"HitEffect", "next"},  // a copy is in no free list
      {"Bullet", "_targetPoint"}, {"Bullet", "_damage"},                         // a copy is not in flight
  };
  return kLive.contains({type, field});
}

std::vector<std::pair<std::string, std::string>> Read(Component& c, const GameObject& root) {
  Reader reader(root);
  c.Fields(reader);
  return reader.fields;
}

TEST(ComponentClone, AnInstanceKeepsEveryAuthoredFieldOfEveryComponentType) {
  RegisterAllTypes();
  test::TestWorld t;
  ASSERT_FALSE(ComponentTypes::All().empty());
  for (const ComponentType* type : ComponentTypes::All()) {
    if (!type->create || !type->clone || type->index == std::type_index(typeid(Transform))) continue;
    SCOPED_TRACE(type->name);
    auto original = GameObject::CreateDetached("Template");
    Component* authored = original->AddComponent(*type);
    ASSERT_NE(authored, nullptr);
    Spoiler spoiler(*original);
    authored->Fields(spoiler);
    const auto want = Read(*authored, *original);

    GameObject& copy = t.world.InstantiateInactive(*original);
    ASSERT_EQ(copy.componentCount(), original->componentCount());
    Component& instanced = copy.componentAt(original->ComponentIndex(*authored));
    ASSERT_EQ(&instanced.type(), type);
    const auto got = Read(instanced, copy);
    ASSERT_EQ(got.size(), want.size()) << "the copy lists other fields than its template";
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (IsLiveState(type->name, want[i].first)) continue;
      EXPECT_EQ(got[i].second, want[i].second)
          << type->name << "." << want[i].first << " is dropped when a template is instanced (set " << want[i].second
          << ", the copy has " << got[i].second << ")";
    }
  }
}

}  // namespace
}  // namespace game
