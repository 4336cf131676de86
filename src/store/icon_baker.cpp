/*
 * Renders a picture of each upgrade into one atlas image and saves it as a PNG. For each upgrade,
 * MakeSubject builds the object and measures its box, Backdrop lays a disc for teleport effects,
 * and Draw frames the box and blends the picture in. Subjects are handled one at a time, because
 * each render shows the world as it stands. The file is written once, after the last icon.
 */
#include "store/icon_baker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/particles/particle_system.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "store/upgrade.h"

namespace game {
namespace {

// Grows [lo, hi] by the corners of a box [min, max] placed by `m`.
void AddBox(const Mat4& m, Vec3 min, Vec3 max, Vec3& lo, Vec3& hi) {
  // The bits of i choose min or max on each axis: i = 5 gives max.x, min.y, max.z. All eight
  // corners are placed because a rotation can make a different one the outermost.
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z};
    const Vec3 p = Vec3(m * glm::vec4(corner, 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
}

// An empty box starts with lo at +kHuge and hi at -kHuge, so the first point added replaces both.
constexpr float kHuge = 1e30f;

}  // namespace

void IconBaker::Fields(FieldVisitor& v) {
  v("Texture", Texture);
  v("AtlasSize", AtlasSize);
  v("BodyTemplate", BodyTemplate);
  v("SwordMaterial", SwordMaterial);
  v("EffectSeconds", EffectSeconds);
  v("EffectSize", EffectSize);
  v("EffectBackdrop", EffectBackdrop);
  v("FieldOfView", FieldOfView);
}

void IconBaker::Start() {
  Renderer& renderer = world()->GetService<Renderer>();
  if (!renderer.backend()) {
    // A headless run draws nothing, so there is nothing to bake: as the screenshot tool, say so and stop.
    Log::Info("IconBaker: no GPU to draw with; run it off-screen or in a window", this);
    return;
  }
  RgbaImage atlas;
  atlas.width = static_cast<int>(AtlasSize.x);
  atlas.height = static_cast<int>(AtlasSize.y);
  // Four bytes per pixel, all zero, so regions nothing is drawn into stay transparent. The cast
  // comes first to make the whole product std::size_t: 1024 x 384 x 4 is 1572864 bytes.
  atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * atlas.height * 4, 0);
  _baked = 0;
  for (const AssetRef<Upgrade>& upgrade : Assets::Get().FindAll<Upgrade>()) {
    const Sprite* icon = upgrade->Icon.get();
    // The region is only meaningful in the image it was cut from, so an icon on another texture is
    // skipped.
    if (!icon || icon->texture != Texture) {
      Log::ErrorF("IconBaker: the icon of upgrade \"{}\" is not a region of {}", upgrade.name(), Texture);
      continue;
    }
    Vec3 lo{kHuge}, hi{-kHuge};
    GameObject* subject = MakeSubject(*upgrade, lo, hi);
    if (!subject) continue;
    // Rows of the atlas run from the top; sprite regions from the bottom.
    const int x = static_cast<int>(std::lround(icon->uv.x * atlas.width));
    const int w = static_cast<int>(std::lround(icon->uv.width * atlas.width));
    const int h = static_cast<int>(std::lround(icon->uv.height * atlas.height));
    // For a 384-pixel atlas, uv.y 0.5 and uv.height 0.25 give 384 - 192 - 96 = 96, the region's
    // top row.
    const int y = atlas.height - static_cast<int>(std::lround(icon->uv.y * atlas.height)) - h;
    const bool effect = upgrade->Type == TypesUpgrades::Tp;
    // Must precede Draw, which blends over the pixels it finds, while Backdrop overwrites them.
    if (effect) Backdrop(atlas, x, y, w, h);
    Draw(lo, hi, effect ? Vec3(0, 0.6f, -1) : Vec3(0, 0, -1), atlas, x, y, w, h);
    // Off at once, so the subject leaves the next icons and the screen alone.
    subject->SetActive(false);
    world()->Destroy(*subject);
    ++_baked;
  }
  const std::string path = (renderer.textureFolder() / Texture).string();
  if (WritePng(path, atlas)) Log::Info(fmt::format("IconBaker: {} icons written to {}", _baked, path));
}

GameObject* IconBaker::MakeSubject(const Upgrade& upgrade, Vec3& lo, Vec3& hi) {
  World& w = *world();
  if (auto* sword = dynamic_cast<const UpgradeSword*>(&upgrade); sword && sword->SwordMesh) {
    GameObject& o = w.CreateGameObject("IconSword");
    // Diagonal, tip to the top right, edge towards the camera.
    o.transform().SetRotation(math::Euler(0, 0, -45));
    o.AddComponent<MeshFilter>().sharedMesh = sword->SwordMesh;
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    if (Material* m = Assets::Get().Find<Material>("material", SwordMaterial))
      r.sharedMaterial = AssetRef<Material>(m, SwordMaterial);
    // Measured after the rotation is set, so the box fits the tilted sword.
    AddBox(o.transform().localToWorldMatrix(), sword->SwordMesh->boundsMin, sword->SwordMesh->boundsMax, lo, hi);
    return &o;
  }
  if (auto* skin = dynamic_cast<const UpgradeHero*>(&upgrade); skin && skin->HeroMesh) {
    const GameObject* body = Assets::Get().FindTemplate(BodyTemplate);
    if (!body) {
      Log::ErrorF("IconBaker: no template \"{}\" to show skins on", BodyTemplate);
      return nullptr;
    }
    // Turned to show its front and a little of its side.
    GameObject& o = w.Instantiate(*body, Vec3(0), math::Euler(0, 160, 0));
    std::vector<MeshRenderer*> held;
    o.GetComponentsInChildren(held, false);
    for (MeshRenderer* r : held) r->SetEnabled(false);  // the skin alone, without the sword
    SkinnedMeshRenderer* r = o.GetComponentInChildren<SkinnedMeshRenderer>();
    if (!r) return &o;
    r->sharedMesh = skin->HeroMesh;
    // The box covers the whole body, and its lowest 30 percent is then cut off: a body from 0 to 2
    // is framed from 0.6.
    AddBox(r->transform().localToWorldMatrix(), skin->HeroMesh->boundsMin, skin->HeroMesh->boundsMax, lo, hi);
    // From the knees up: the headgear, the face and the clothes fill the picture.
    lo.y += (hi.y - lo.y) * 0.3f;
    return &o;
  }
  if (auto* tp = dynamic_cast<const UpgradeTp*>(&upgrade); tp && tp->TpEffectPref) {
    GameObject& o = w.Instantiate(*tp->TpEffectPref, Vec3(0), math::Identity());
    std::vector<ParticleSystem*> systems;
    o.GetComponentsInChildren(systems, false);
    for (ParticleSystem* s : systems) {
      // Both ends of the range are scaled, before the simulation below, so particles emitted there
      // start at the larger size.
      s->startSize.min *= EffectSize;
      s->startSize.max *= EffectSize;
    }
    // Ten equal steps, 0.02 seconds each for an EffectSeconds of 0.2, with all systems advanced
    // together.
    for (int step = 0; step < 10; ++step)
      for (ParticleSystem* s : systems) s->Simulate(EffectSeconds / 10);
    std::vector<Particle> live;
    for (ParticleSystem* s : systems) {
      live.resize(static_cast<std::size_t>(s->particleCount()));
      s->GetParticles(live);
      for (const Particle& p : live) {
        const Vec3 at = s->WorldPosition(p);
        // Half the particle's size is added on each side of its centre, so the frame holds whole
        // particles and not just their centres.
        const float r = s->CurrentSize(p) * 0.5f;
        lo = glm::min(lo, at - Vec3(r));
        hi = glm::max(hi, at + Vec3(r));
      }
    }
    // With no live particle the box is still inverted. It becomes a point at the origin, which
    // Draw can frame thanks to its smallest radius.
    if (lo.x > hi.x) lo = hi = Vec3(0);
    return &o;
  }
  // Also reached by a sword, skin or teleport upgrade whose mesh or effect is unset, since the
  // conditions above test for that too.
  Log::ErrorF("IconBaker: upgrade \"{}\" has nothing to show", upgrade.name);
  return nullptr;
}

void IconBaker::Draw(Vec3 lo, Vec3 hi, Vec3 viewFrom, RgbaImage& atlas, int x, int y, int w, int h) {
  const Vec3 centre = (lo + hi) * 0.5f;
  // Half the box's diagonal, so the frame does not depend on the view direction. The floor of 0.05
  // keeps the distance above zero for a point-sized box.
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.05f);
  // The 1.05 leaves a small margin. With radius 1 and a 20 degree field of view, the camera stands
  // 1.05 / tan(10°), about 5.95, away.
  const float distance = radius * 1.05f / std::tan(glm::radians(FieldOfView) * 0.5f);
  GameObject& holder = world()->CreateGameObject("IconCamera");
  holder.transform().SetPosition(centre + glm::normalize(viewFrom) * distance);
  holder.transform().SetRotation(math::LookRotation(-glm::normalize(viewFrom), Vec3(0, 1, 0)));
  Camera& camera = holder.AddComponent<Camera>();
  camera.fieldOfView = FieldOfView;
  // The clip planes lie two radii before and behind the centre, 3.95 and 7.95 in that example. The
  // near plane must stay above zero for a perspective view.
  camera.nearClipPlane = std::max(distance - radius * 2, 0.01f);
  camera.farClipPlane = distance + radius * 2;
  RenderTexture target(*world(), w, h);
  camera.SetTargetTexture(&target);
  // Drawn on black and on white: where the two agree the subject is opaque, and how far they
  // differ is how much of the background shows through (glows and soft edges included).
  RgbImage onBlack, onWhite;
  camera.backgroundColor = {0, 0, 0, 1};
  camera.Render();
  // Read back before the second render, which reuses the same target.
  target.ReadPixels(onBlack);
  camera.backgroundColor = {1, 1, 1, 1};
  camera.Render();
  target.ReadPixels(onWhite);
  // Detached because `target` is a local and ends with this function.
  camera.SetTargetTexture(nullptr);
  holder.SetActive(false);
  world()->Destroy(holder);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      const std::uint8_t* b = onBlack.At(px, py);
      const std::uint8_t* wh = onWhite.At(px, py);
      int alpha = 0;
      // If a channel reads 100 on black and 227 on white, 127 of the background shows through and
      // alpha is 128. The most opaque channel decides, and the clamp absorbs a white reading below
      // the black one.
      for (int c = 0; c < 3; ++c) alpha = std::max(alpha, 255 - std::clamp(wh[c] - b[c], 0, 255));
      // Over what the atlas holds there (clear, or a backdrop).
      std::uint8_t* out = &atlas.pixels[(static_cast<std::size_t>(y + py) * atlas.width + x + px) * 4];
      // The old pixel counts only as far as the new one lets it through: alpha 128 over a backdrop
      // of 229 gives 229 * 127 / 255 = 114, total 242. The total cannot pass 255.
      const int under = out[3] * (255 - alpha) / 255, total = alpha + under;
      // The black render already holds colour times alpha, while PNG stores plain colour, so the
      // sum is divided by the total. On a clear pixel, 100 at alpha 128 becomes 199. A total of 0
      // is handled apart to avoid dividing by zero.
      for (int c = 0; c < 3; ++c)
        out[c] = total ? static_cast<std::uint8_t>(std::min(255, (b[c] * 255 + out[c] * under) / total)) : 0;
      out[3] = static_cast<std::uint8_t>(total);
    }
}

void IconBaker::Backdrop(RgbaImage& atlas, int x, int y, int w, int h) const {
  // The disc's radius is 46 percent of the shorter side, so it stays inside the rectangle: 58.9
  // pixels in a 128-pixel square.
  const float cx = w * 0.5f, cy = h * 0.5f, radius = std::min(w, h) * 0.46f;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      // A one-pixel soft edge.
      const float d = std::hypot(px + 0.5f - cx, py + 0.5f - cy);
      // Cover is 1 from half a pixel inside the radius, 0.5 on it and 0 from half a pixel outside,
      // then scaled by the backdrop's own alpha.
      const float cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * EffectBackdrop.a;
      std::uint8_t* out = &atlas.pixels[(static_cast<std::size_t>(y + py) * atlas.width + x + px) * 4];
      out[0] = static_cast<std::uint8_t>(EffectBackdrop.r * 255);
      out[1] = static_cast<std::uint8_t>(EffectBackdrop.g * 255);
      out[2] = static_cast<std::uint8_t>(EffectBackdrop.b * 255);
      out[3] = static_cast<std::uint8_t>(cover * 255);
    }
}

}  // namespace game
