/*
 * Turns an object tree into ordered JSON. DumpObject writes one node, calls DumpFields for its
 * components and recurses into its children; DumpFields hands a DumpVisitor to the component,
 * which stores each visited field under its name. The dump's top object is passed down unchanged
 * as `root`, because refs are written relative to it. Names of assets and templates come from the
 * process-wide gAssetNamer; while none is set, assets fall back to their own names and outside
 * objects to the "outside:" form.
 */
#include "platform/scene/hierarchy_dump.h"

#include "platform/core/project_settings.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

DumpAssetNamer gAssetNamer = nullptr;

std::string AssetReference(const void* assetOrObject) {
  return gAssetNamer ? gAssetNamer(assetOrObject) : std::string();
}

// A ref to an object outside the dumped hierarchy: a template (or a component of a template's root)
// reads as the template's reference.
std::string OutsideReference(const Object& o) {
  if (std::string ref = AssetReference(&o); !ref.empty()) return ref;
  if (const auto* c = dynamic_cast<const Component*>(&o)) {
    const Object& owner = c->gameObject();
    if (std::string ref = AssetReference(&owner); !ref.empty()) return ref;
  }
  return "outside:" + o.name();
}

Json Vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

class DumpVisitor final : public FieldVisitor {
 public:
  DumpVisitor(Json& out, const GameObject& root) : _out(out), _root(root) {}

  void Visit(std::string_view n, bool& v) override { Put(n, v); }
  void Visit(std::string_view n, int& v) override { Put(n, v); }
  void Visit(std::string_view n, float& v) override { Put(n, v); }
  void Visit(std::string_view n, std::string& v) override { Put(n, v); }
  void Visit(std::string_view n, Vec2& v) override { Put(n, Json::array({v.x, v.y})); }
  void Visit(std::string_view n, Vec3& v) override { Put(n, Vec(v)); }
  void Visit(std::string_view n, Quat& v) override { Put(n, Vec(math::EulerAngles(v))); }
  void Visit(std::string_view n, Rgba& v) override { Put(n, Json::array({v.r, v.g, v.b, v.a})); }
  void Visit(std::string_view n, LayerSet& v) override { Put(n, v.Names()); }
  // A value that matches no listed name is written as its number, so it still shows in the dump.
  void VisitEnum(std::string_view n, int& v, std::span<const EnumValueName> names) override {
    for (const auto& e : names)
      if (e.value == v) return Put(n, e.name);
    Put(n, v);
  }
  // RefPath gives at least "@" for anything inside the dump, so an empty path can only mean that
  // the target lies outside it.
  void VisitRef(std::string_view n, RefField& ref) override {
    Object* o = ref.Get();
    if (!o) return Put(n, nullptr);
    std::string path = RefPath(*o, _root);
    Put(n, path.empty() ? OutsideReference(*o) : path);
  }
  void VisitAsset(std::string_view n, AssetRefBase& a) override {
    if (!a) return Put(n, nullptr);
    std::string ref = AssetReference(a.untyped());
    Put(n, ref.empty() ? a.name() : ref);
  }
  void VisitList(std::string_view n, ListField& list) override {
    Json arr = Json::array();
    for (std::size_t i = 0; i < list.Size(); ++i) {
      // An element can only report itself as a named field, so it is visited into a throwaway
      // object and just the value is kept: the ints 4 and 7 become [4, 7]. An element that visits
      // nothing becomes null, which keeps later elements at their index.
      Json holder = Json::object();
      DumpVisitor inner(holder, _root);
      list.VisitElement(i, inner);
      arr.push_back(holder.empty() ? Json() : holder.begin().value());
    }
    Put(n, std::move(arr));
  }
  void VisitRecord(std::string_view n, RecordField& record) override {
    Json obj = Json::object();
    DumpVisitor inner(obj, _root);
    record.VisitFields(inner);
    Put(n, std::move(obj));
  }

 private:
  void Put(std::string_view n, Json v) { _out[std::string(n)] = std::move(v); }
  Json& _out;
  const GameObject& _root;
};

// Tag, layer, active flag, components and children are left out when they hold their defaults or
// are empty; placement is always written.
Json DumpObject(const GameObject& o, const GameObject& root) {
  Json j;
  j["name"] = o.name();
  if (o.tag() != "Untagged") j["tag"] = o.tag();
  if (o.layer() != 0) j["layer"] = ProjectSettings::Get().LayerName(o.layer());
  if (!o.activeSelf()) j["active"] = false;
  const Transform& t = o.transform();
  j["position"] = Vec(t.localPosition());
  j["rotation"] = Vec(t.localEulerAngles());
  j["scale"] = Vec(t.localScale());
  Json comps = Json::array();
  // Index 0 is the Transform, whose placement is already written above.
  for (std::size_t i = 1; i < o.componentCount(); ++i) {
    Component& c = o.componentAt(i);
    Json cj;
    cj["type"] = c.type().name;
    if (auto* b = dynamic_cast<Behaviour*>(&c); b && !b->enabled()) cj["enabled"] = false;
    Json fields = DumpFields(c, root);
    // Fields lie flat beside "type" and "enabled" and share one set of keys with them.
    for (auto& [k, v] : fields.items()) cj[k] = v;
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  if (o.childCount() > 0) {
    Json children = Json::array();
    for (std::size_t i = 0; i < o.childCount(); ++i) children.push_back(DumpObject(o.child(i), root));
    j["children"] = std::move(children);
  }
  return j;
}

}  // namespace

// There is one namer at a time: a later call replaces it, and null brings back the fallbacks.
void SetDumpAssetNamer(DumpAssetNamer namer) { gAssetNamer = namer; }

// Climbs from the target to `root`, putting each name in front: for B under A under root, the path
// grows from "B" to "A/B". Running out of parents before meeting `root` means outside. A component
// is located by its owner, so one on the root itself reads "@#Type".
std::string RefPath(const Object& target, const GameObject& root) {
  const GameObject* go = dynamic_cast<const GameObject*>(&target);
  const Component* comp = dynamic_cast<const Component*>(&target);
  if (comp) go = &comp->gameObject();
  if (!go) return {};
  std::string path;
  const GameObject* at = go;
  while (at && at != &root) {
    path = path.empty() ? at->name() : at->name() + "/" + path;
    at = at->parent();
  }
  if (!at) return {};
  std::string out = "@" + path;
  if (comp && comp != &go->transform()) out += "#" + comp->type().name;
  else if (comp) out += "#Transform";
  return out;
}

Json DumpFields(Component& component, const GameObject& root) {
  Json out = Json::object();
  DumpVisitor v(out, root);
  component.Fields(v);
  return out;
}

Json DumpHierarchy(const GameObject& root) { return DumpObject(root, root); }

}  // namespace game
