// peer_draw_list: one frame's draw list of the game, as JSON, for bench/peer/run to draw the same
// scene in another engine and compare frame times.
//
//   peer_draw_list [--level N | --scene NAME] [--frames F] [--size WxH] OUT.json
//
// --level N plays the main scene's level N (1-based) for F frames with the bot (default 120), so
// the figures stand where a player would see them; --scene draws a scene as it loads. The list is
// the main camera's: every mesh it draws (skinned ones posed on the CPU, in world space), its place,
// its material's colour and kind, the camera, the sun and the ambient light. Positions are turned
// into a right-handed frame (z mirrored), as most engines use. Lines and particles are left out.

#include <cstdio>
#include <cstdlib>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "app/game_types.h"
#include "bot/autoplay_bot.h"
#include "framework/passive_system.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// Mirrors z: our world is left-handed.
const Mat4 kMirror = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));

Json Floats(const float* v, int n) {
  Json a = Json::array();
  for (int i = 0; i < n; ++i) a.push_back(v[i]);
  return a;
}

Json MatrixJson(const Mat4& m) { return Floats(&m[0][0], 16); }

// A mesh's triangles, each vertex moved by `place` (and posed by `skin` when given), mirrored.
Json MeshJson(const Mesh& mesh, const Mat4& place, std::span<const Mat4> skin) {
  Json positions = Json::array(), normals = Json::array(), colors = Json::array(), indices = Json::array();
  const glm::mat3 normalPlace = glm::inverseTranspose(glm::mat3(place));
  for (const MeshVertex& v : mesh.vertices) {
    Vec3 p = skin.empty() ? v.position : SkinnedMeshRenderer::SkinPosition(v, skin);
    Vec3 n = skin.empty() ? v.normal : SkinnedMeshRenderer::SkinNormal(v, skin);
    p = Vec3(kMirror * place * Vec4(p, 1));
    n = glm::normalize(glm::mat3(kMirror) * normalPlace * n);
    for (float f : {p.x, p.y, p.z}) positions.push_back(f);
    for (float f : {n.x, n.y, n.z}) normals.push_back(f);
    for (float f : {v.color.r, v.color.g, v.color.b, v.color.a}) colors.push_back(f);
  }
  // Mirroring turns the winding round: each triangle's last two corners swap.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    for (std::size_t k : {i, i + 2, i + 1}) indices.push_back(mesh.indices[k]);
  return Json{{"positions", positions}, {"normals", normals}, {"colors", colors}, {"indices", indices}};
}

Json Export(Renderer& renderer, Camera& camera) {
  const ScenePass& pass = renderer.BuildPass(camera);
  Json meshes = Json::array(), draws = Json::array();
  std::unordered_map<const Mesh*, int> shared;
  auto add = [&](const DrawCommand& c, bool transparent) {
    if (!c.mesh || !c.visible) return;
    int index = 0;
    Mat4 place = kMirror * c.model * kMirror;
    if (c.boneCount) {
      // Each pose is its own mesh, in world space.
      index = static_cast<int>(meshes.size());
      meshes.push_back(MeshJson(*c.mesh, Mat4(1.0f), std::span(&pass.bones[c.boneFirst], c.boneCount)));
      place = Mat4(1.0f);
    } else if (auto it = shared.find(c.mesh); it != shared.end()) {
      index = it->second;
    } else {
      index = shared[c.mesh] = static_cast<int>(meshes.size());
      meshes.push_back(MeshJson(*c.mesh, Mat4(1.0f), {}));
    }
    const Material& m = *c.material;
    const Rgba color{m.color.r * c.tint.r, m.color.g * c.tint.g, m.color.b * c.tint.b, m.color.a * c.tint.a};
    draws.push_back({{"mesh", index},
                     {"transform", MatrixJson(place)},
                     {"color", Floats(&color.r, 4)},
                     {"unlit", m.kind != MaterialKind::Lit},
                     {"blend", !transparent                     ? "opaque"
                               : m.blend == BlendMode::Additive ? "additive"
                                                                : "alpha"},
                     {"castShadows", m.castShadows},
                     {"doubleSided", m.doubleSided}});
  };
  for (const DrawCommand& c : pass.opaque) add(c, false);
  for (const DrawCommand& c : pass.transparent) add(c, true);
  Json out;
  out["size"] = {pass.width, pass.height};
  out["camera"] = {{"transform", MatrixJson(kMirror * camera.transform().localToWorldMatrix() * kMirror)},
                   {"fov", camera.fieldOfView},
                   {"near", camera.nearClipPlane},
                   {"far", camera.farClipPlane}};
  const Vec3 d = Vec3(kMirror * Vec4(pass.light.direction, 0));
  out["light"] = {{"on", pass.hasLight},
                  {"direction", Floats(&d.x, 3)},
                  {"color", Floats(&pass.light.color.r, 3)},
                  {"energy", pass.light.intensity},
                  {"shadows", pass.light.shadows},
                  {"shadowStrength", pass.light.shadowStrength},
                  {"shadowMapSize", pass.light.shadowMapSize},
                  {"shadowDistance", renderer.settings.shadowDistance}};
  out["ambient"] = Floats(&pass.ambient.r, 3);
  out["clear"] = Floats(&pass.clearColor.r, 4);
  out["meshes"] = meshes;
  out["draws"] = draws;
  return out;
}

int Main(int argc, char** argv) {
  int level = 0, frames = 120, width = 540, height = 960;
  std::string scene, out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    if (a == "--level" && value)
      level = std::atoi(argv[++i]);
    else if (a == "--scene" && value)
      scene = argv[++i];
    else if (a == "--frames" && value)
      frames = std::atoi(argv[++i]);
    else if (a == "--size" && value && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2)
      continue;
    else if (!a.empty() && a[0] != '-' && out.empty())
      out = a;
    else
      out.clear(), i = argc;  // not an option: the usage below
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: peer_draw_list [--level N | --scene NAME] [--frames F] [--size WxH] OUT.json\n");
    return 2;
  }
  Log::SetStderrEnabled(false);
  RegisterAllTypes();
  if (!LoadContent(GAME_SOURCE_ASSETS_DIR)) std::fprintf(stderr, "peer_draw_list: the content has errors\n");
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope prefs(*store);
  if (level > 0) {
    SavePrefs::SetLevelsProgress(level - 1);
    SavePrefs::SetLevelsText(level - 1);
    SavePrefs::SetTutorPassed(1);
  }
  World world;
  Renderer& renderer = world.GetService<Renderer>();
  renderer.settings.headless = true;
  renderer.SetScreenSize(width, height);
  PassiveSystem::Install(world);
  if (!LoadFirstScene(world, scene)) {
    std::fprintf(stderr, "peer_draw_list: the scene does not load\n");
    return 1;
  }
  AutoplayBot bot(AutoplayBot::Mode::KeepPlaying);
  for (long f = 1; f <= (level > 0 ? frames : 3); ++f) {
    float delta = 1.0f / 60.0f;
    if (level > 0) bot.BeforeStep(world, f, delta);
    world.Step(delta);
    if (level > 0) bot.AfterStep(world, f, delta);
  }
  Camera* camera = Camera::main(world);
  if (!camera) {
    std::fprintf(stderr, "peer_draw_list: no main camera\n");
    return 1;
  }
  const Json list = Export(renderer, *camera);
  std::FILE* f = std::fopen(out.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "peer_draw_list: cannot write %s\n", out.c_str());
    return 1;
  }
  const std::string text = list.dump();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::printf("peer_draw_list: %zu draws of %zu meshes to %s\n", list["draws"].size(), list["meshes"].size(),
              out.c_str());
  world.Quit();
  return 0;
}

}  // namespace
}  // namespace game

int main(int argc, char** argv) { return game::Main(argc, argv); }
