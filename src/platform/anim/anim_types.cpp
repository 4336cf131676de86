#include "platform/anim/anim_types.h"

#include "platform/anim/animator.h"
#include "platform/anim/humanoid_recipe.h"
#include "platform/anim/ragdoll_body.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/anim/sword_recipe.h"
#include "platform/assets/assets.h"
#include "platform/assets/mesh_recipes.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterAnimAssetKinds(Assets& assets) {
  assets.RegisterKind<AnimationClip>(
      "clip", "clips", AssetFileLayout::OnePerFile,
      [](const Json& j, const std::string& name, const std::string& pointer,
         AssetLoadContext& context) -> std::unique_ptr<AnimationClip> {
        ClipError error;
        auto clip = AnimationClip::FromJson(j, name, &error);
        if (!clip) {
          context.Error(pointer + error.pointer, error.message);
          return nullptr;
        }
        clip->name = name;  // the asset name is the reference content uses
        return std::make_unique<AnimationClip>(std::move(*clip));
      });
}

void RegisterAnimTypes() {
  ComponentTypes::Register<Animator>("Animator");
  ComponentTypes::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  ComponentTypes::Register<RagdollBody>("RagdollBody");
  MeshRecipes::Register<HumanoidShape>("humanoid", [](const HumanoidShape& shape, Mesh& mesh) {
    std::string name = mesh.name;
    mesh = BuildHumanoidMesh(shape, std::move(name));
  });
  MeshRecipes::Register<SwordShape>("sword", [](const SwordShape& shape, Mesh& mesh) {
    std::string name = mesh.name;
    mesh = BuildSwordMesh(shape, std::move(name));
  });
  RegisterAnimAssetKinds(Assets::Get());
}

}  // namespace game
