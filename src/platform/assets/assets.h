#pragma once
// Assets: the registry of loaded content — templates and levels (object hierarchies held outside
// the scene), meshes, materials, sprites, and every kind the game adds (animation clips, upgrade
// definitions, ...). Each kind has a name (the prefix of references, "mesh:Box"), a folder under
// assets/, a C++ type and a loader; the host registers its own kinds at construction, the game
// registers the rest before loading.
//
// Files: every *.json under a kind's folder (subfolders included). A one-per-file kind names each
// asset after its file's stem (upgrades/Katana.json is "upgrade:Katana"); a many-per-file kind
// reads a JSON object of name -> definition (meshes/basic.json: {"Box": {...}, "Coin": {...}}).
// An asset whose definition has any error is left out, with the errors reported, and the rest
// loads. Assets live until Clear() or the registry's destruction.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/assets/content_errors.h"
#include "platform/assets/field_reader.h"
#include "platform/core/asset_ref.h"
#include "platform/core/object.h"

namespace game {

class GameObject;

enum class AssetFileLayout { OnePerFile, ManyPerFile };

// One kind of asset.
struct AssetKind {
  std::string name;    // reference prefix: "mesh"
  std::string folder;  // folder under assets/: "meshes"
  std::type_index type{typeid(void)};
  AssetFileLayout layout = AssetFileLayout::OnePerFile;
  // Builds one asset from its definition (`pointer` locates it in the file); null to leave it out.
  std::function<std::shared_ptr<void>(const Json& definition, const std::string& name, const std::string& pointer,
                                      AssetLoadContext& context)>
      load;
  // For kinds whose assets are Objects (templates): the object, so Ref fields can point at it.
  Object* (*asObject)(void* asset) = nullptr;
  // An entry of a list naming an asset of this kind that failed on its own errors reads as none,
  // and the list's file still loads (levels: one broken level never stops the game). A reference
  // outside a list, a missing name, or an asset that failed because something it names failed (a
  // broken shared template) is an error of the naming file as usual.
  bool gapInLists = false;
};

// The outcome of looking up "kind:Name".
struct AssetLookup {
  const AssetKind* kind = nullptr;  // null: no such kind
  void* asset = nullptr;            // null: see `problem`
  std::string problem;              // why there is no asset: "no mesh named \"X\"", ...
  bool reported = false;            // the problem's cause is already reported; the caller only fails
  bool failedOnItsOwn = false;      // it exists and failed on errors of its own file (reported)
};

class Assets {
 public:
  // The longest chain of assets naming each other (a template naming a template ...): loading
  // an asset loads what it names first, so the chain's length is the depth of that recursion.
  static constexpr int kMaxReferenceChain = 32;

  // Registers the host's kinds (mesh, material, sprite, template, level), then those added with
  // AddKindsToEveryRegistry (sound, once the audio types are registered).
  Assets();
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;

  // The game's registry.
  static Assets& Get();

  // --- kinds ---
  // Has `registerKinds` add its kinds to every registry, those alive now and those made later: how a
  // module above this one (audio's sounds) adds a kind without the registry including it.
  static void AddKindsToEveryRegistry(void (*registerKinds)(Assets&));
  // Registers a kind whose loader builds a T. Registering a name again replaces that kind.
  template <class T>
  void RegisterKind(std::string kind, std::string folder, AssetFileLayout layout,
                    std::function<std::unique_ptr<T>(const Json& definition, const std::string& name,
                                                     const std::string& pointer, AssetLoadContext& context)>
                        load);
  // Registers a kind read field by field: T is default-constructible with Fields(FieldVisitor&).
  template <class T>
  void RegisterRecordKind(std::string kind, std::string folder, AssetFileLayout layout);
  const AssetKind* FindKind(std::string_view kind) const;
  // Failed assets of `kind` leave a gap in the lists that name them (AssetKind::gapInLists).
  void LeaveGapsInLists(std::string_view kind);
  // The kind read from `folder` (a folder name under assets/), or null.
  const AssetKind* FindKindByFolder(std::string_view folder) const;
  // The first kind whose assets are of `type`, or null.
  const AssetKind* FindKindOf(const std::type_info& type) const;

  // --- loading ---
  // Forgets every asset, reads `dir`/project.json into ProjectSettings::Get(), then loads every
  // file of every kind under `dir`. False when any error was found.
  bool LoadAll(const std::filesystem::path& dir);
  // Adds an asset built in code; false (with an error) when the kind is unknown or the name taken.
  template <class T>
  bool Add(std::string_view kind, const std::string& name, std::unique_ptr<T> asset);
  // Forgets every asset (kinds stay registered). Template objects are freed.
  void Clear();
  // The folder of the last LoadAll.
  const std::filesystem::path& directory() const { return _directory; }
  // Every error of the last LoadAll, and of scenes loaded since.
  ContentErrors& errors() { return _errors; }

  // --- lookup ---
  // The asset "kind:name", loading it now if it is still pending.
  AssetLookup Lookup(std::string_view kind, std::string_view name);
  template <class T>
  T* Find(std::string_view kind, std::string_view name) {
    AssetLookup found = Lookup(kind, name);
    return found.asset && found.kind->type == typeid(T) ? static_cast<T*>(found.asset) : nullptr;
  }
  // A template (or level) hierarchy by asset name; null when there is none.
  const GameObject* FindTemplate(std::string_view name);
  const GameObject* FindLevel(std::string_view name);
  // Every loaded asset of type T (of every kind holding T, or for Objects, holding a subclass),
  // in load order, as handles that carry the asset name.
  template <class T>
  std::vector<AssetRef<T>> FindAll() const;
  // The reference text ("mesh:Box", "template:Enemy") of a loaded asset or template object, or empty.
  std::string ReferenceOf(const void* assetOrObject) const;
  // Number of loaded assets of a kind.
  std::size_t Count(std::string_view kind) const;
  // The file a loaded asset or template object was read from, relative to the folder
  // ("levels/Level3.json"); empty for one built in code or not known here.
  std::string FileOf(const void* assetOrObject) const;

 private:
  enum class State { Pending, Loading, Loaded, Failed };
  struct Entry {
    std::string name;
    std::string file;     // relative to the folder
    std::string pointer;  // of the definition in the file
    const Json* definition = nullptr;
    std::shared_ptr<void> asset;
    State state = State::Pending;
    bool failedInDeepChain = false;  // failed because a chain it started was too long (reported once)
    bool namedFailedAsset = false;   // among its errors: an asset it names failed to load
  };
  struct KindSlot {
    std::unique_ptr<AssetKind> kind;
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> byName;
  };

  void AddKind(std::unique_ptr<AssetKind> kind);
  KindSlot* Slot(std::string_view kind);
  const KindSlot* Slot(std::string_view kind) const;
  void IndexFolder(KindSlot& slot);
  void IndexFile(KindSlot& slot, const std::filesystem::path& file);
  bool AddEntry(KindSlot& slot, Entry entry);
  void LoadEntry(KindSlot& slot, Entry& entry);
  void Remember(const KindSlot& slot, const Entry& entry);
  // False, with `out` saying why, when loading one more asset would make the chain too long.
  bool WithinReferenceChain(std::string_view kind, std::string_view name, AssetLookup& out);

  std::vector<KindSlot> _kinds;
  std::vector<std::unique_ptr<Json>> _documents;             // parsed files, kept while loading
  std::unordered_map<const void*, std::string> _references;  // asset or object -> "kind:name"
  std::filesystem::path _directory;
  ContentErrors _errors;
  int _loadDepth = 0;          // assets being loaded inside each other now
  bool _namedFailed = false;   // the asset loading now looked up one that had failed
  bool _chainTooDeep = false;  // a chain was cut; the loads under way fail with it
};

// ---------------------------------------------------------------- template definitions

template <class T>
void Assets::RegisterKind(
    std::string kind, std::string folder, AssetFileLayout layout,
    std::function<std::unique_ptr<T>(const Json&, const std::string&, const std::string&, AssetLoadContext&)> load) {
  auto k = std::make_unique<AssetKind>();
  k->name = std::move(kind);
  k->folder = std::move(folder);
  k->type = typeid(T);
  k->layout = layout;
  k->load = [load = std::move(load)](const Json& j, const std::string& name, const std::string& pointer,
                                     AssetLoadContext& context) -> std::shared_ptr<void> {
    std::unique_ptr<T> asset = load(j, name, pointer, context);
    return std::shared_ptr<T>(std::move(asset));
  };
  if constexpr (std::is_base_of_v<Object, T>) k->asObject = [](void* p) -> Object* { return static_cast<T*>(p); };
  AddKind(std::move(k));
}

template <class T>
void Assets::RegisterRecordKind(std::string kind, std::string folder, AssetFileLayout layout) {
  RegisterKind<T>(std::move(kind), std::move(folder), layout,
                  [](const Json& j, const std::string& name, const std::string& pointer,
                     AssetLoadContext& context) -> std::unique_ptr<T> {
                    if (!j.is_object()) {
                      context.Expected(pointer, "an object of fields", j);
                      return nullptr;
                    }
                    auto asset = std::make_unique<T>();
                    if constexpr (std::is_base_of_v<Object, T>)
                      asset->SetName(name);
                    else if constexpr (requires { asset->name = name; })
                      asset->name = name;
                    ReadFieldsOf(*asset, j, pointer, context);
                    return asset;
                  });
}

template <class T>
bool Assets::Add(std::string_view kind, const std::string& name, std::unique_ptr<T> asset) {
  KindSlot* slot = Slot(kind);
  if (!slot || slot->kind->type != typeid(T)) {
    _errors.Add("(code)", "", "no asset kind \"" + std::string(kind) + "\" of that type");
    return false;
  }
  Entry entry{name, "(code)", "", nullptr, std::shared_ptr<T>(std::move(asset)), State::Loaded};
  if (!AddEntry(*slot, std::move(entry))) return false;
  Remember(*slot, slot->entries.back());
  return true;
}

template <class T>
std::vector<AssetRef<T>> Assets::FindAll() const {
  std::vector<AssetRef<T>> out;
  for (const KindSlot& slot : _kinds) {
    const bool exact = slot.kind->type == typeid(T);
    if (!exact && !(std::is_base_of_v<Object, T> && slot.kind->asObject)) continue;
    for (const Entry& e : slot.entries) {
      if (e.state != State::Loaded) continue;
      T* asset = nullptr;
      if (exact) {
        asset = static_cast<T*>(e.asset.get());
      } else if constexpr (std::is_base_of_v<Object, T>) {
        asset = dynamic_cast<T*>(slot.kind->asObject(e.asset.get()));
      }
      if (asset) out.emplace_back(asset, e.name);
    }
  }
  return out;
}

}  // namespace game
