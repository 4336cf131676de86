/*
 * Turns the JSON of a hierarchy or a scene into detached game objects, or into an empty result
 * when reading it added errors to the context. One builder serves a whole file: BuildObject walks
 * the tree recursively, copies templates, applies plain values and overrides, and queues the
 * components it read. Once the tree stands, SetRoots supplies the starting points for paths and
 * ResolveReferences works through the queue, filling references and checking components. The queue
 * holds raw pointers to components and JSON nodes, so both must stay in place until that has
 * finished.
 */
#include "platform/assets/hierarchy_loader.h"

#include <fmt/format.h>

#include <array>

#include "platform/assets/content_checks.h"
#include "platform/assets/field_reader.h"
#include "platform/assets/template_instance.h"
#include "platform/core/project_settings.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// BuildObject reports a key missing from this list even if some reader handles it, so a new object
// setting has to be added here as well as read.
constexpr std::array<std::string_view, 11> kObjectKeys = {"name",     "tag",      "layer",    "active",
                                                          "position", "rotation", "scale",    "components",
                                                          "children", "template", "overrides"};
// These keys sit beside a component's fields in the same JSON object; passing them as reserved
// tells the field reader that they are not fields.
constexpr std::array<std::string_view, 2> kComponentKeys = {"type", "enabled"};
// An override of a component sets its fields and may switch it on or off.
constexpr std::array<std::string_view, 1> kComponentOverrideKeys = {"enabled"};
// An override of an object itself takes the object settings a template instance may change.
constexpr std::array<std::string_view, 6> kObjectOverrideKeys = {"tag",      "layer",    "active",
                                                                 "position", "rotation", "scale"};

// Builds the objects of one file in two passes: values while the objects are made, then the
// references, once every object they may name exists.
class HierarchyBuilder final : public RefResolver {
 public:
  explicit HierarchyBuilder(AssetLoadContext& context) : _context(context) {}

  // `roots` are the objects that "@Name/..." starts from; `fileRoot` is what "@" alone names.
  void SetRoots(std::vector<GameObject*> roots, GameObject* fileRoot) {
    // Must run after the tree is built and before ResolveReferences, because FindPath starts from
    // these two members.
    _roots = std::move(roots);
    _fileRoot = fileRoot;
  }

  // Fills an object its caller has already created. The order matters: the template copy comes
  // first so that the node's own settings land on top of it, and overrides come last so that they
  // can also reach components and children this node adds to the instance.
  void BuildObject(const Json& node, const std::string& pointer, GameObject& object) {
    if (!node.is_object()) return _context.Expected(pointer, "an object", node);
    // Unknown keys are reported without stopping, so one load can list several mistakes; the error
    // count makes the load fail at the end.
    for (const auto& [key, value] : node.items())
      if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end())
        _context.Error(JsonPointerAppend(pointer, key), "unknown key \"" + key + "\" of an object");
    // Without its template the rest of the node is skipped, since its overrides would have nothing
    // to apply to.
    if (IsTemplateInstance(node) && !StartFromTemplate(node, pointer, object)) return;
    if (!IsTemplateInstance(node) && node.contains("overrides"))
      _context.Error(JsonPointerAppend(pointer, "overrides"), "\"overrides\" needs a \"template\" to override");
    ReadName(node, pointer, object);
    ReadTagAndLayer(node, pointer, object);
    ReadPlacement(node, pointer, object);
    if (auto it = node.find("components"); it != node.end())
      ReadComponents(*it, JsonPointerAppend(pointer, "components"), object);
    if (auto it = node.find("children"); it != node.end())
      ReadChildren(*it, JsonPointerAppend(pointer, "children"), object);
    // The template name is passed along for error messages; the objects to change are looked up in
    // the copy, so the template itself stays as it was.
    if (auto it = node.find("overrides"); it != node.end() && IsTemplateInstance(node))
      ReadOverrides(*it, JsonPointerAppend(pointer, "overrides"), node["template"].get<std::string>(), object);
  }

  // Recurses through BuildObject, so the depth test comes before any child is created and also
  // bounds the call stack. An empty list returns before the test and is accepted at any depth.
  void ReadChildren(const Json& list, const std::string& pointer, GameObject& parent) {
    if (!list.is_array()) return _context.Expected(pointer, "an array of objects", list);
    if (list.empty()) return;
    if (!WithinObjectNesting(_depth + 1, pointer, _context)) return;
    // Raised once for the whole list, as siblings share a level: children of a file's root object
    // are built with a depth of 2, and their children with 3.
    ++_depth;
    for (std::size_t i = 0; i < list.size(); ++i) {
      GameObject& child = parent.CreateChild("GameObject");
      BuildObject(list[i], JsonPointerAppend(pointer, i), child);
    }
    --_depth;
  }

  // The second pass: every reference of every component read in the first.
  void ResolveReferences() {
    // Entries run in reading order. A component's own entry is queued before an override of it,
    // and an inner instance's overrides before those of the instance around it, so the outermost
    // reference is written last and wins.
    for (const Pending& p : _pending) {
      FieldReadOptions options;
      options.pass = ReadPass::Refs;
      options.resolver = this;
      options.reserved = kComponentKeys;
      options.owner = p.component->type().name;
      // Both passes must skip the same keys: a component entry has "type" and "enabled", an
      // override just "enabled".
      if (!p.reserved.empty()) options.reserved = p.reserved;
      Component& component = *p.component;
      detail::RecordFieldOf<Component> record(component);
      ReadFields(record, *p.json, p.pointer, _context, options);
      // Checks wait until the entry's references are filled. A component with both an entry and an
      // override is queued twice and so checked after each.
      ComponentContentChecks::Run(component, p.pointer, _context);
    }
  }

  // Works in two steps: find the object by path, then choose the object itself or one of its
  // components. For "@A/B#Mover" the path is "A/B" and the type "Mover"; for "@" both are empty
  // and the file's root is meant.
  Object* Resolve(std::string_view path, const RefField& ref, std::string& error) const override {
    std::string_view rest = path.substr(1);
    std::string_view typeName;
    // Searching from the end splits at the last '#', so an earlier one stays part of the path.
    if (auto hash = rest.rfind('#'); hash != std::string_view::npos) {
      typeName = rest.substr(hash + 1);
      rest = rest.substr(0, hash);
    }
    GameObject* object = FindPath(rest);
    if (!object) {
      error = "no object at \"@" + std::string(rest) + "\" in this file";
      return nullptr;
    }
    const std::string target = DemangledTypeName(ref.TargetType());
    Object* found = nullptr;
    if (!typeName.empty()) {
      // With a named type the first component of that type is taken, and whether the field accepts
      // it is tested further down, which keeps "no such component" and "wrong kind of reference"
      // as separate errors.
      for (std::size_t i = 0; i < object->componentCount() && !found; ++i)
        if (object->componentAt(i).type().name == typeName) found = &object->componentAt(i);
      if (!found) {
        error = "no " + std::string(typeName) + " component on \"@" + std::string(rest) + "\"";
        return nullptr;
      }
    } else if (ref.Accepts(object)) {
      found = object;
    } else {
      // Without a named type the first component the field accepts is used; when several would
      // fit, the order of components on the object decides.
      for (std::size_t i = 0; i < object->componentCount() && !found; ++i)
        if (ref.Accepts(&object->componentAt(i))) found = &object->componentAt(i);
    }
    if (!found || !ref.Accepts(found)) {
      error = "expected a reference to a " + target + ", \"" + std::string(path) + "\" is not one";
      return nullptr;
    }
    return found;
  }

 private:
  struct Pending {
    Component* component;
    // Points into the JSON being loaded and is read again in the second pass, so that JSON must
    // outlive the builder's work.
    const Json* json;
    std::string pointer;
    std::span<const std::string_view> reserved = {};  // empty: a component entry's own keys
  };

  // ------------------------------------------------------------ template instances

  // Makes `object` a copy of the entry's template; false (reported) when there is none. The copy
  // takes the template's name unless it is the file's root, which is named after its file.
  bool StartFromTemplate(const Json& node, const std::string& pointer, GameObject& object) {
    const GameObject* source = FindInstanceTemplate(node, pointer, _context);
    if (!source) return false;
    // Templates placing templates multiply: two instances of a template of two instances ... grow
    // as a power. The copies a file makes are counted and bounded.
    if (!WithinObjectCount(_objects += CountObjects(*source), pointer, _context)) return false;
    World::CopyDetachedInto(*source, object);
    // An empty pointer marks the root of a hierarchy file. It keeps the name given by
    // LoadHierarchy, and a "name" key can still replace either name afterwards.
    if (!pointer.empty()) object.SetName(source->name());
    return true;
  }

  // "overrides": {"Path#Type": {fields}, "Path": {object settings}}, paths below the instance.
  void ReadOverrides(const Json& overrides, const std::string& pointer, const std::string& templateName,
                     GameObject& instance) {
    if (!overrides.is_object())
      return _context.Expected(pointer, "an object of \"Path#Type\": {fields} overrides", overrides);
    // Each key is handled on its own: a bad one is reported and skipped while the others still
    // apply.
    for (const auto& [key, value] : overrides.items()) {
      const std::string at = JsonPointerAppend(pointer, key);
      const OverrideKey target = SplitOverrideKey(key);
      GameObject* object = FindBelow(instance, target.path);
      if (!object) {
        _context.Error(at, fmt::format("no object \"{}\" in the instance of template {}", target.path, templateName));
        continue;
      }
      if (!value.is_object()) {
        _context.Expected(at, target.type.empty() ? "an object of object settings" : "an object of fields", value);
        continue;
      }
      if (target.type.empty())
        OverrideObject(value, at, *object);
      else
        OverrideComponent(value, at, target, templateName, *object);
    }
  }

  void OverrideObject(const Json& value, const std::string& at, GameObject& object) {
    // "name", "components" and "children" are rejected here, so an override can change an object's
    // settings but not rename it or add to it.
    for (const auto& [key, v] : value.items())
      if (std::find(kObjectOverrideKeys.begin(), kObjectOverrideKeys.end(), key) == kObjectOverrideKeys.end())
        _context.Error(JsonPointerAppend(at, key),
                       fmt::format("unknown key \"{}\" of an object override (active, tag, layer, position, "
                                   "rotation, scale)",
                                   key));
    ReadTagAndLayer(value, at, object);
    ReadPlacement(value, at, object);
  }

  void OverrideComponent(const Json& value, const std::string& at, const OverrideKey& target,
                         const std::string& templateName, GameObject& object) {
    // An override changes a component that is already on the instance; it does not add one.
    Component* component = FindComponentNamed(object, target.type);
    if (!component) {
      const std::string where = target.path.empty() ? std::string("the root") : fmt::format("\"{}\"", target.path);
      return _context.Error(
          at, fmt::format("no {} component on {} of the instance of template {}", target.type, where, templateName));
    }
    ReadEnabled(value, at, *component);
    FieldReadOptions options;
    options.pass = ReadPass::Values;
    options.reserved = kComponentOverrideKeys;
    options.owner = component->type().name;
    detail::RecordFieldOf<Component> record(*component);
    ReadFields(record, value, at, _context, options);
    // The reference fields of the override are left for the second pass, as the objects they name
    // may not have been built yet.
    _pending.push_back({component, &value, at, kComponentOverrideKeys});
  }

  // ------------------------------------------------------------ plain objects

  // "Root/Child/…": the file's root object of that name, then its descendants by name.
  GameObject* FindPath(std::string_view path) const {
    if (path.empty()) return _fileRoot;
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    // "A/B/C" picks the root "A" and looks for "B/C" below it; a plain "A" is the root itself. The
    // first root with a matching name decides the result, so a later root of the same name is not
    // searched.
    for (GameObject* r : _roots)
      if (r->name() == first) return slash == std::string_view::npos ? r : FindBelow(*r, path.substr(slash + 1));
    return nullptr;
  }

  void ReadName(const Json& node, const std::string& pointer, GameObject& object) {
    auto it = node.find("name");
    if (it == node.end()) return;
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
      return _context.Expected(JsonPointerAppend(pointer, "name"), "a non-empty name", *it);
    object.SetName(it->get<std::string>());
  }

  // Shared by plain objects and object overrides. A missing or bad value leaves the current
  // setting, which may come from a template.
  void ReadTagAndLayer(const Json& node, const std::string& pointer, GameObject& object) {
    const ProjectSettings& settings = ProjectSettings::Get();
    if (auto it = node.find("tag"); it != node.end()) {
      if (it->is_string() && settings.HasTag(it->get<std::string>()))
        object.SetTag(it->get<std::string>());
      else
        _context.Expected(JsonPointerAppend(pointer, "tag"), "a tag from project.json", *it);
    }
    if (auto it = node.find("layer"); it != node.end()) {
      // A value that is not a string and an unknown name both end up as nullopt and share one
      // error. Testing for presence rather than for the index itself lets layer 0 through.
      const auto layer = it->is_string() ? settings.LayerIndex(it->get<std::string>()) : std::nullopt;
      if (layer)
        object.SetLayer(*layer);
      else
        _context.Expected(JsonPointerAppend(pointer, "layer"), "a layer name from project.json", *it);
    }
    if (auto it = node.find("active"); it != node.end()) {
      if (it->is_boolean())
        object.SetActive(it->get<bool>());
      else
        _context.Expected(JsonPointerAppend(pointer, "active"), "true or false", *it);
    }
  }

  // Placement goes through the reader so that vectors and Euler angles read like fields.
  struct Placement {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    void Fields(FieldVisitor& v) {
      v("position", position);
      v("rotation", rotation);
      v("scale", scale);
    }
  };

  void ReadPlacement(const Json& node, const std::string& pointer, GameObject& object) {
    Transform& t = object.transform();
    // Starts from the current transform, so an instance that gives just "position" keeps the
    // rotation and scale of its template.
    Placement p{t.localPosition(), t.localRotation(), t.localScale()};
    // Only the three placement keys are read here; BuildObject checks the object's keys.
    FieldReadOptions options;
    options.pass = ReadPass::Values;
    options.reportUnknownKeys = false;
    options.owner = "Transform";  // the placement's ranges
    ReadFieldsOf(p, node, pointer, _context, options);
    t.SetLocalPosition(p.position);
    t.SetLocalRotation(p.rotation);
    t.SetLocalScale(p.scale);
  }

  void ReadComponents(const Json& list, const std::string& pointer, GameObject& object) {
    if (!list.is_array()) return _context.Expected(pointer, "an array of components", list);
    for (std::size_t i = 0; i < list.size(); ++i) ReadComponent(list[i], JsonPointerAppend(pointer, i), object);
  }

  void ReadComponent(const Json& node, const std::string& pointer, GameObject& object) {
    if (!node.is_object()) return _context.Expected(pointer, "a component object with a \"type\"", node);
    auto typeIt = node.find("type");
    if (typeIt == node.end() || !typeIt->is_string())
      return _context.Expected(JsonPointerAppend(pointer, "type"), "a component type name",
                               typeIt == node.end() ? Json() : *typeIt);
    const std::string typeName = typeIt->get<std::string>();
    // Transform is refused as an entry because each object already has one, set through the
    // placement keys. Types without a create function get the same error.
    const ComponentType* type = typeName == "Transform" ? nullptr : ComponentTypes::Find(typeName);
    if (!type || !type->create)
      return _context.Error(JsonPointerAppend(pointer, "type"), "unknown component type \"" + typeName + "\"");
    Component* component = object.AddComponent(*type);
    if (!component) return;
    ReadEnabled(node, pointer, *component);
    FieldReadOptions options;
    options.pass = ReadPass::Values;
    options.reserved = kComponentKeys;
    options.owner = type->name;
    detail::RecordFieldOf<Component> record(*component);
    ReadFields(record, node, pointer, _context, options);
    _pending.push_back({component, &node, pointer});
  }

  void ReadEnabled(const Json& node, const std::string& pointer, Component& component) {
    auto it = node.find("enabled");
    if (it == node.end()) return;
    // The cast gives null for a component that is not a Behaviour, and "enabled" on such a
    // component is an error even when its value is a boolean.
    auto* behaviour = dynamic_cast<Behaviour*>(&component);
    if (!it->is_boolean() || !behaviour)
      _context.Expected(JsonPointerAppend(pointer, "enabled"),
                        behaviour ? "true or false" : "no \"enabled\" (not a behaviour)", *it);
    else
      behaviour->SetEnabled(it->get<bool>());
  }

  // Counts the root too: a template with two children counts as 3, so two instances of it bring
  // the running total to 6.
  static std::size_t CountObjects(const GameObject& root) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < root.childCount(); ++i) count += CountObjects(root.child(i));
    return count;
  }

  AssetLoadContext& _context;
  int _depth = 1;            // of the object being built; a file's root objects are at 1
  std::size_t _objects = 0;  // copied from templates so far
  std::vector<GameObject*> _roots;
  GameObject* _fileRoot = nullptr;
  std::vector<Pending> _pending;
};

}  // namespace

// `count` is the file's running total including the copy about to be made, and the limit itself is
// allowed. The caller adds to the total before asking, so after one refusal later instances in the
// file are refused as well.
bool WithinObjectCount(std::size_t count, std::string_view pointer, AssetLoadContext& context) {
  if (count <= kMaxCopiedObjects) return true;
  context.Error(pointer, fmt::format("expected at most {} objects copied from templates in one file; this "
                                     "instance is left out",
                                     kMaxCopiedObjects));
  return false;
}

bool WithinObjectNesting(int depth, std::string_view pointer, AssetLoadContext& context) {
  if (depth <= kMaxObjectNesting) return true;
  context.Error(pointer,
                fmt::format("expected objects nested at most {} deep; these children are left out", kMaxObjectNesting));
  return false;
}

// Paths start at the root's children: "@Arm" names a child called Arm, while "@" alone names the
// root, whose own name is not part of a path.
std::unique_ptr<GameObject> LoadHierarchy(const Json& file, AssetLoadContext& context, const std::string& defaultName) {
  // Comparing with the count at the start lets a context that already holds errors be used without
  // failing this load.
  const int errorsBefore = context.errorCount();
  auto root = GameObject::CreateDetached(defaultName);
  HierarchyBuilder builder(context);
  builder.BuildObject(file, "", *root);
  std::vector<GameObject*> roots;
  // Collected after BuildObject so that children copied from a template are included.
  for (std::size_t i = 0; i < root->childCount(); ++i) roots.push_back(&root->child(i));
  builder.SetRoots(std::move(roots), root.get());
  builder.ResolveReferences();
  // Any new error discards the whole tree, including parts that were read correctly.
  if (context.errorCount() != errorsBefore) return nullptr;
  return root;
}

// A scene without "children" gives an empty list, which differs from the nullopt of a failed load.
std::optional<std::vector<std::unique_ptr<GameObject>>> LoadSceneObjects(const Json& file, AssetLoadContext& context) {
  const int errorsBefore = context.errorCount();
  if (!file.is_object()) {
    context.Expected("", "a scene object with \"children\"", file);
    return std::nullopt;
  }
  for (const auto& [key, value] : file.items())
    if (key != "name" && key != "children")
      context.Error(JsonPointerAppend("", key),
                    "unknown key \"" + key + "\" of a scene (a scene holds \"name\" and \"children\")");
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<GameObject*> roots;
  // One builder for all root objects lets references cross from one root to another and makes the
  // limit on copied objects apply to the scene as a whole.
  HierarchyBuilder builder(context);
  if (auto it = file.find("children"); it != file.end()) {
    if (!it->is_array()) {
      context.Expected("/children", "an array of objects", *it);
    } else {
      for (std::size_t i = 0; i < it->size(); ++i) {
        objects.push_back(GameObject::CreateDetached("GameObject"));
        // The raw pointer stays valid while `objects` grows, since the vector moves the owning
        // pointers and not the objects they own.
        roots.push_back(objects.back().get());
        builder.BuildObject((*it)[i], JsonPointerAppend("/children", i), *objects.back());
      }
    }
  }
  // A scene has no single root, so "@" alone finds no object and is reported as an error.
  builder.SetRoots(std::move(roots), nullptr);
  builder.ResolveReferences();
  if (context.errorCount() != errorsBefore) return std::nullopt;
  return objects;
}

}  // namespace game
