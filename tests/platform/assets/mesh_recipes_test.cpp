// The host's mesh recipes: closed shapes with outward normals, the winding the renderer expects
// (counter-clockwise seen from outside in the left-handed world), and the size they were asked for.

#include "platform/assets/mesh_recipes.h"

#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "support/case_names.h"

namespace game::test {
namespace {

// Runs mesh recipes from JSON text and measures the triangles they produce. Each row of kRecipes
// goes through the parameterised test, which finds the recipe by name, fills an empty Mesh and
// walks its indices three at a time. The expected bounds serve twice: as the size to match and,
// through their midpoint, as the inner point that tells outwards from inwards. The last test
// registers a recipe of its own and runs it through the same lookup.
struct RecipeCase {
  const char* label;
  const char* definition;
  Vec3 boundsMin, boundsMax;
};
void PrintTo(const RecipeCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

class MeshRecipeTest : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(MeshRecipeTest, BuildsAClosedShapeWoundForTheRenderer) {
  const RecipeCase& c = GetParam();
  LogCapture log;
  Assets assets;
  ContentErrors errors;
  AssetLoadContext context(assets, errors, "meshes/test.json");
  const Json definition = Json::parse(c.definition);
  const MeshRecipes::Recipe* recipe = MeshRecipes::Find(definition["recipe"].get<std::string>());
  ASSERT_NE(recipe, nullptr);
  Mesh mesh;
  (*recipe)(definition, "/Shape", context, mesh);
  // The message is evaluated only on failure, so all()[0] is read only when an error exists.
  ASSERT_TRUE(errors.empty()) << errors.all()[0].Line();
  ASSERT_FALSE(mesh.indices.empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(mesh.boundsMin[i], c.boundsMin[i], 1e-4) << "axis " << i;
    EXPECT_NEAR(mesh.boundsMax[i], c.boundsMax[i], 1e-4) << "axis " << i;
  }
  // The midpoint lies inside the shape, (0, 0.5, 0) for the box row. The direction tests below
  // rely on the shape being convex: a correct face of a concave one could still look towards this
  // point.
  const Vec3 center = (c.boundsMin + c.boundsMax) * 0.5f;
  double area = 0;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) ASSERT_LT(mesh.indices[t + k], mesh.vertices.size());
    const MeshVertex& a = mesh.vertices[mesh.indices[t]];
    const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
    const MeshVertex& d = mesh.vertices[mesh.indices[t + 2]];
    // On the box's top, a=(0,1,0), b=(1,1,0), d=(0,1,1) give the cross product (0,-1,0); its dot
    // product with centroid - center is -0.5, so the winding passes. A triangle without area gives
    // 0 and fails.
    const Vec3 cross = glm::cross(b.position - a.position, d.position - a.position);
    const Vec3 centroid = (a.position + b.position + d.position) / 3.0f;
    // Left-handed: seen from outside, counter-clockwise means the cross product points inwards.
    EXPECT_LT(glm::dot(cross, centroid - center), 0) << "triangle " << t / 3;
    EXPECT_GT(glm::dot(a.normal, centroid - center), 0) << "normal of triangle " << t / 3 << " points outwards";
    EXPECT_NEAR(glm::length(a.normal), 1, 1e-4);
    area += glm::length(cross) * 0.5;
  }
  EXPECT_GT(area, 0);
}

// Segment counts are multiples of four so that a ring can touch its full radius on both x and z; a
// ring of 6 starting on one axis reaches only about 0.866 of it on the other. The capsule's height
// includes its caps: 2 gives y from -1 to 1.
const RecipeCase kRecipes[] = {
    {"box", R"({"recipe": "box", "size": [2, 1, 4], "center": [0, 0.5, 0]})", {-1, 0, -2}, {1, 1, 2}},
    {"sphere",
     R"({"recipe": "sphere", "radius": 0.5, "segments": 12, "rings": 6})",
     {-0.5f, -0.5f, -0.5f},
     {0.5f, 0.5f, 0.5f}},
    {"capsule",
     R"({"recipe": "capsule", "radius": 0.25, "height": 2, "segments": 8, "rings": 3})",
     {-0.25f, -1, -0.25f},
     {0.25f, 1, 0.25f}},
    {"cylinder",
     R"({"recipe": "cylinder", "radius": 1, "height": 0.5, "segments": 16})",
     {-1, -0.25f, -1},
     {1, 0.25f, 1}},
    {"cylinder_end_faces_only",
     R"({"recipe": "cylinder", "radius": 1, "height": 0.5, "segments": 8, "sides": false})",
     {-1, -0.25f, -1},
     {1, 0.25f, 1}},
    {"cone", R"({"recipe": "cone", "radius": 0.5, "height": 2, "segments": 8})", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
};

INSTANTIATE_TEST_SUITE_P(Content, MeshRecipeTest, ::testing::ValuesIn(kRecipes),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(MeshRecipes, ModulesAddRecipesWithTheirOwnParameters) {
  struct WedgeParams {
    float length = 1;
    // The visited names are the keys the recipe accepts, which is why "width" is reported below.
    void Fields(FieldVisitor& v) { v("length", length); }
  };
  MeshRecipes::Register<WedgeParams>(
      "testwedge", [](const WedgeParams& p, Mesh& mesh) { mesh_build::Box(mesh, Vec3(0.1f, p.length, 0.1f)); });
  LogCapture log;
  Assets assets;
  ContentErrors errors;
  AssetLoadContext context(assets, errors, "meshes/test.json");
  Mesh mesh;
  (*MeshRecipes::Find("testwedge"))(Json::parse(R"({"recipe": "testwedge", "length": 3, "width": 1})"), "/W", context,
                                    mesh);
  // Half of the length 3 read from the JSON; the default of 1 would give 0.5.
  EXPECT_NEAR(mesh.boundsMax.y, 1.5f, 1e-5);
  ASSERT_EQ(errors.count(), 1u);
  EXPECT_EQ(errors.all()[0].Line(), "meshes/test.json#/W/width: unknown field \"width\" of the recipe");
}

}  // namespace
}  // namespace game::test
