/*
 * Turns content JSON into meshes, materials and object hierarchies, and registers the kinds with
 * the asset store. RegisterHostAssetKinds ties a kind name and folder to a loader from here;
 * sprites go in as a record kind without one. A mesh goes through LoadMesh, which has BuildMesh
 * run the named recipe for the full mesh and again for its levels of detail. Problems are reported
 * to the AssetLoadContext, and the mesh and material loaders can still return an object after
 * reporting some, so a non-null result alone does not mean the definition was right.
 */
#include "platform/assets/host_asset_kinds.h"

#include <fmt/format.h>

#include <limits>

#include "platform/assets/assets.h"
#include "platform/assets/field_ranges.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/assets/mesh_recipes.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"

namespace game {
namespace {

// Null means that no recipe could be run. Errors in the recipe's own parameters still give a mesh,
// which is why LoadMesh also compares error counts for its levels.
std::unique_ptr<Mesh> BuildMesh(const Json& j, const std::string& name, const std::string& pointer,
                                AssetLoadContext& context) {
  if (!j.is_object()) {
    context.Expected(pointer, "a mesh definition {\"recipe\": ...}", j);
    return nullptr;
  }
  auto recipeIt = j.find("recipe");
  const std::string at = JsonPointerAppend(pointer, "recipe");
  if (recipeIt == j.end() || !recipeIt->is_string()) {
    context.Expected(at, "a recipe name (" + MeshRecipes::Names() + ")", recipeIt == j.end() ? Json() : *recipeIt);
    return nullptr;
  }
  const MeshRecipes::Recipe* recipe = MeshRecipes::Find(recipeIt->get<std::string>());
  if (!recipe) {
    context.Expected(at, "a recipe name (" + MeshRecipes::Names() + ")", *recipeIt);
    return nullptr;
  }
  auto mesh = std::make_unique<Mesh>();
  mesh->name = name;
  (*recipe)(j, pointer, context, *mesh);
  return mesh;
}

// What a level of detail holds besides its changes to the mesh's recipe.
struct LodFields {
  float maxPixels = 0;
  void Fields(FieldVisitor& v) { v("maxPixels", maxPixels); }
};

// A mesh with its coarser stand-ins for far away:
//   "Coin": {"recipe": "cylinder", "segments": 20, ...,
//            "lods": [{"maxPixels": 30, "segments": 12}, {"maxPixels": 18, "segments": 8, "sides": false}]}
// Each level of detail is the mesh's own definition with the keys it names replaced, drawn where
// the mesh spans at most maxPixels of the view's height; from the largest maxPixels down.
std::unique_ptr<Mesh> LoadMesh(const Json& j, const std::string& name, const std::string& pointer,
                               AssetLoadContext& context) {
  if (!j.is_object() || !j.contains("lods")) return BuildMesh(j, name, pointer, context);
  // The recipe reads this copy, without the "lods" key that is no parameter of it, and every level
  // of detail starts from it too.
  Json base = j;
  base.erase("lods");
  auto mesh = BuildMesh(base, name, pointer, context);
  if (!mesh) return nullptr;
  const Json& lods = j["lods"];
  const std::string lodsAt = JsonPointerAppend(pointer, "lods");
  if (!lods.is_array()) {
    context.Expected(lodsAt, "a list of levels of detail [{\"maxPixels\": ..., ...}]", lods);
    return mesh;
  }
  // Can be asked only after the build, since the recipe is what fills the mesh.
  if (mesh->skinned()) {
    context.Error(lodsAt, "a skinned mesh has no levels of detail: it is always drawn whole");
    return mesh;
  }
  // Infinity puts no limit on the first level; after it, sizes must strictly fall. 30 then 18
  // passes, 30 then 30 is refused.
  float previous = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < lods.size(); ++i) {
    const Json& entry = lods[i];
    const std::string at = JsonPointerAppend(lodsAt, std::to_string(i));
    if (!entry.is_object() || !entry.contains("maxPixels")) {
      context.Expected(at, "a level of detail {\"maxPixels\": ..., and the recipe's keys it changes}", entry);
      continue;
    }
    // Counted anew for each entry, so a bad level is dropped without taking the later ones with
    // it.
    const int errorsBefore = context.errorCount();
    LodFields fields;
    FieldReadOptions options;
    options.owner = "MeshLod";
    // The entry's other keys belong to the recipe, which meets them in the merged definition
    // below.
    options.reportUnknownKeys = false;
    ReadFieldsOf(fields, entry, at, context, options);
    if (context.errorCount() != errorsBefore) continue;
    if (!(fields.maxPixels < previous)) {
      context.Expected(
          JsonPointerAppend(at, "maxPixels"),
          fmt::format("a size below the last level's {} pixels (the list runs from near to far)", previous),
          entry["maxPixels"]);
      continue;
    }
    // Starts from the mesh's own definition, not from the level before: the Coin's second level
    // has 8 segments and no sides, and the first level's 12 segments play no part in it. A value
    // that is itself an object or a list is replaced whole.
    Json definition = base;
    for (const auto& [key, value] : entry.items())
      if (key != "maxPixels") definition[key] = value;
    auto lod = BuildMesh(definition, name + " (far " + std::to_string(i + 1) + ")", at, context);
    if (!lod || context.errorCount() != errorsBefore) continue;
    // Moves on only for a level that is kept, so a refused one does not lower the limit for the
    // next.
    previous = fields.maxPixels;
    mesh->lods.push_back({std::shared_ptr<const Mesh>(std::move(lod)), fields.maxPixels});
  }
  return mesh;
}

constexpr EnumValueName kMaterialKinds[] = {{static_cast<int>(MaterialKind::Lit), "Lit"},
                                            {static_cast<int>(MaterialKind::Unlit), "Unlit"}};
constexpr EnumValueName kBlendModes[] = {{static_cast<int>(BlendMode::Opaque), "Opaque"},
                                         {static_cast<int>(BlendMode::Alpha), "Alpha"},
                                         {static_cast<int>(BlendMode::Additive), "Additive"}};

// Material is a plain shared struct; its authored fields are listed here.
struct MaterialFields {
  Material& m;
  void Fields(FieldVisitor& v) {
    // VisitEnum works on ints, so both enums pass through locals. They start from the material's
    // current values, so a visit that changes nothing writes the same values back.
    int kind = static_cast<int>(m.kind), blend = static_cast<int>(m.blend);
    v.VisitEnum("kind", kind, kMaterialKinds);
    v.VisitEnum("blend", blend, kBlendModes);
    m.kind = static_cast<MaterialKind>(kind);
    m.blend = static_cast<BlendMode>(blend);
    v("color", m.color);
    v("texture", m.texture);
    v("rimColor", m.rimColor);
    v("rimPower", m.rimPower);
    v("castShadows", m.castShadows);
    v("doubleSided", m.doubleSided);
  }
};

std::unique_ptr<Material> LoadMaterial(const Json& j, const std::string& name, const std::string& pointer,
                                       AssetLoadContext& context) {
  auto material = std::make_unique<Material>();
  material->name = name;
  MaterialFields fields{*material};
  ReadFieldsOf(fields, j, pointer, context);
  return material;
}

std::unique_ptr<GameObject> LoadTemplate(const Json& j, const std::string& name, const std::string&,
                                         AssetLoadContext& context) {
  return LoadHierarchy(j, context, name);
}

}  // namespace

void RegisterHostAssetKinds(Assets& assets) {
  // "MeshLod" and "maxPixels" must match options.owner in LoadMesh and the name visited by
  // LodFields.
  FieldRanges::Register("MeshLod", "maxPixels", NumberRange::Above(0, 100000));
  assets.RegisterKind<Mesh>("mesh", "meshes", AssetFileLayout::ManyPerFile, LoadMesh);
  assets.RegisterKind<Material>("material", "materials", AssetFileLayout::ManyPerFile, LoadMaterial);
  assets.RegisterRecordKind<Sprite>("sprite", "sprites", AssetFileLayout::ManyPerFile);
  // Templates and levels share a loader and differ in kind and folder. FindInstanceTemplate looks
  // up the kind "template" and casts the result to GameObject, so the name and the type here must
  // stay in step with it.
  assets.RegisterKind<GameObject>("template", "templates", AssetFileLayout::OnePerFile, LoadTemplate);
  assets.RegisterKind<GameObject>("level", "levels", AssetFileLayout::OnePerFile, LoadTemplate);
  assets.LeaveGapsInLists("level");
}

}  // namespace game
