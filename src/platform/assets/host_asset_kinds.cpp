#include "platform/assets/host_asset_kinds.h"

#include "platform/assets/assets.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/assets/mesh_recipes.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"

namespace game {
namespace {

std::unique_ptr<Mesh> LoadMesh(const Json& j, const std::string& name, const std::string& pointer,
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

constexpr EnumValueName kMaterialKinds[] = {{static_cast<int>(MaterialKind::Lit), "Lit"},
                                            {static_cast<int>(MaterialKind::Unlit), "Unlit"}};
constexpr EnumValueName kBlendModes[] = {{static_cast<int>(BlendMode::Opaque), "Opaque"},
                                         {static_cast<int>(BlendMode::Alpha), "Alpha"},
                                         {static_cast<int>(BlendMode::Additive), "Additive"}};

// Material is a plain shared struct; its authored fields are listed here.
struct MaterialFields {
  Material& m;
  void Fields(FieldVisitor& v) {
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
  assets.RegisterKind<Mesh>("mesh", "meshes", AssetFileLayout::ManyPerFile, LoadMesh);
  assets.RegisterKind<Material>("material", "materials", AssetFileLayout::ManyPerFile, LoadMaterial);
  assets.RegisterRecordKind<Sprite>("sprite", "sprites", AssetFileLayout::ManyPerFile);
  assets.RegisterKind<GameObject>("template", "templates", AssetFileLayout::OnePerFile, LoadTemplate);
  assets.RegisterKind<GameObject>("level", "levels", AssetFileLayout::OnePerFile, LoadTemplate);
  assets.LeaveGapsInLists("level");
}

}  // namespace game
