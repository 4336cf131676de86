/*
 * Connects the animation code to the content loader through process-wide registries: component
 * types, checks on state names, ranges for play rates, recipes that build meshes, and a parser for
 * clip assets. The registered functions run later, when content is loaded, and report problems
 * through the load context with a JSON pointer. The clip kind is registered by its own function,
 * so it can also go onto a registry other than the global one.
 */
#include "platform/anim/anim_types.h"

#include <fmt/format.h>

#include "platform/anim/animator.h"
#include "platform/anim/humanoid_recipe.h"
#include "platform/anim/ragdoll_body.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/anim/sword_recipe.h"
#include "platform/assets/assets.h"
#include "platform/assets/content_checks.h"
#include "platform/assets/field_ranges.h"
#include "platform/assets/mesh_recipes.h"
#include "platform/scene/component_type_impl.h"
#include "platform/scene/game_object.h"

namespace game {

void RegisterAnimAssetKinds(Assets& assets) {
  assets.RegisterKind<AnimationClip>("clip", "clips", AssetFileLayout::OnePerFile,
                                     [](const Json& j, const std::string& name, const std::string& pointer,
                                        AssetLoadContext& context) -> std::unique_ptr<AnimationClip> {
                                       ClipError error;
                                       auto clip = AnimationClip::FromJson(j, name, &error);
                                       if (!clip) {
                                         // The parser's pointer starts at the clip's own root, so
                                         // the loader's pointer goes in front: a bad length ends
                                         // up at the asset's pointer followed by "/length".
                                         context.Error(pointer + error.pointer, error.message);
                                         return nullptr;
                                       }
                                       // A "name" member in the text has already replaced the name
                                       // passed to FromJson, so it is set back here.
                                       clip->name = name;  // the asset name is the reference content uses
                                       return std::make_unique<AnimationClip>(std::move(*clip));
                                     });
}

namespace {

// "A, B, C" of the animator's state names, for messages.
std::string StateList(const Animator& animator) {
  std::string out;
  for (const AnimatorState& s : animator.states) out += (out.empty() ? "" : ", ") + s.name;
  return out.empty() ? "none" : out;
}

// States and templates that content names by plain text must exist.
void RegisterAnimContentChecks() {
  ComponentContentChecks::Register(
      "Animator", [](const Component& component, const std::string& pointer, AssetLoadContext& context) {
        // The cast relies on this check being registered under the same type name that
        // RegisterAnimTypes gives to Animator.
        const auto& animator = static_cast<const Animator&>(component);
        auto check = [&](const std::string& name, const std::string& at) {
          // An empty name means that no state is referred to, so it passes; for others the message
          // lists the states that do exist.
          if (!name.empty() && !animator.HasState(name))
            context.Error(at, fmt::format("no state \"{}\" in this animator (states: {})", name, StateList(animator)));
        };
        for (std::size_t i = 0; i < animator.states.size(); ++i)
          check(animator.states[i].next,
                JsonPointerAppend(JsonPointerAppend(JsonPointerAppend(pointer, "states"), i), "next"));
        check(animator.defaultState, JsonPointerAppend(pointer, "defaultState"));
      });
}

}  // namespace

void RegisterAnimTypes() {
  RegisterAnimContentChecks();
  ComponentTypes::Register<Animator>("Animator");
  ComponentTypes::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  ComponentTypes::Register<RagdollBody>("RagdollBody");
  // Play rates multiply each other and the frame time: kept where their product stays finite.
  FieldRanges::Register("Animator", "speed", NumberRange::Between(-1000, 1000));
  FieldRanges::Register("Animator", "states/speed", NumberRange::Between(-1000, 1000));
  MeshRecipes::Register<HumanoidShape>("humanoid", [](const HumanoidShape& shape, Mesh& mesh) {
    // The assignment below replaces the whole mesh, its name included, so the name is copied out
    // first and handed to the builder.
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
