#pragma once
// MeshRecipes: meshes built by code from named recipes with parameters from the content file, so
// no binary mesh files are needed:
//
//   meshes/basic.json: {"Wall": {"recipe": "box", "size": [4, 2, 0.3]},
//                       "Coin": {"recipe": "cylinder", "radius": 0.3, "height": 0.05, "segments": 16}}
//
// The host's recipes: box (size, center), sphere (radius, segments, rings), capsule (radius, height,
// segments, rings), cylinder and cone (radius, height, segments, sides), and the flat shapes of
// flat_recipes.h (flat_ring, flat_cross); each also takes "color", the vertex colour. Other modules register more (a
// humanoid, rounded sword blades) before loading.
//
// A definition may also list coarser stand-ins drawn where the mesh looks small ("lods": each the
// same definition with a few keys changed, and the largest size on screen it stands in at; read by
// the mesh loader in host_asset_kinds.cpp).

#include <functional>
#include <string>
#include <string_view>

#include "platform/assets/field_reader.h"
#include "platform/render/mesh.h"

namespace game {

class MeshRecipes {
 public:
  // Builds `mesh` from the definition at `pointer` (the "recipe" key already taken); errors go to the context.
  using Recipe =
      std::function<void(const Json& definition, const std::string& pointer, AssetLoadContext& context, Mesh& mesh)>;

  // Registers a recipe whose parameters are the fields of P (default-constructible, Fields(FieldVisitor&)).
  template <class P>
  static void Register(std::string name, std::function<void(const P& params, Mesh& mesh)> build) {
    RegisterRaw(std::move(name), [build = std::move(build)](const Json& definition, const std::string& pointer,
                                                            AssetLoadContext& context, Mesh& mesh) {
      static constexpr std::string_view kReserved[] = {"recipe"};
      P params;
      FieldReadOptions options;
      options.reserved = kReserved;
      options.owner = "the recipe";
      ReadFieldsOf(params, definition, pointer, context, options);
      build(params, mesh);
    });
  }
  // Registers a recipe that reads its own parameters. Registering a name again replaces it.
  static void RegisterRaw(std::string name, Recipe recipe);
  // The recipe of that name, or null.
  static const Recipe* Find(std::string_view name);
  // The registered names, sorted (for messages).
  static std::string Names();
};

// Builds the host's recipes into meshes directly (also registered under their names).
namespace mesh_build {
void Box(Mesh& mesh, Vec3 size, Vec3 center = Vec3(0), Rgba color = {1, 1, 1, 1});
void Sphere(Mesh& mesh, float radius, int segments = 16, int rings = 8, Rgba color = {1, 1, 1, 1});
// A cylinder with hemispherical caps; `height` is the total height along Y.
void Capsule(Mesh& mesh, float radius, float height, int segments = 16, int rings = 4, Rgba color = {1, 1, 1, 1});
// Along Y, base at -height/2. A cone is a cylinder with a top radius of 0. Without `sides`, only
// the end faces.
void Cylinder(Mesh& mesh, float radiusBottom, float radiusTop, float height, int segments = 16,
              Rgba color = {1, 1, 1, 1}, bool sides = true);
}  // namespace mesh_build

}  // namespace game
