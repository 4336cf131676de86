#pragma once
// IconBaker: a developer tool that draws the store's icons. When it starts it renders every loaded
// upgrade definition — a sword's mesh, a skin on a body, a teleport effect a moment after it
// starts — into the region of the atlas that the upgrade's Icon sprite names, with the background
// made transparent, and writes the atlas as a PNG into the content's textures folder. Nothing of
// the game uses it while playing: tools/make-upgrade-icons runs the icon_bake scene off-screen.

#include <string>

#include "platform/render/image_codec.h"
#include "platform/scene/behaviour.h"

namespace game {

class Camera;
class RenderTexture;
class Upgrade;

class IconBaker : public Behaviour {
 public:
  std::string Texture = "upgrade_icons.png";       // the atlas file the icon sprites name
  Vec2 AtlasSize{1024, 384};                       // pixels
  std::string BodyTemplate = "CharacterBase";      // the template a skin is shown on
  std::string SwordMaterial = "SwordSteel";        // the material swords are drawn with
  float EffectSeconds = 0.2f;                      // game time an effect runs before it is drawn
  float EffectSize = 2.2f;                         // particle size factor, so small sparks read at icon size
  Rgba EffectBackdrop{0.07f, 0.07f, 0.14f, 0.9f};  // the disc an effect glows on
  float FieldOfView = 20;                          // degrees; narrow, so the pictures look flat

  // The upgrades drawn by the last bake.
  int baked() const { return _baked; }

  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  // Builds the upgrade's subject at the origin; null when there is nothing to show.
  GameObject* MakeSubject(const Upgrade& upgrade, Vec3& boundsMin, Vec3& boundsMax);
  // Renders the subject framed by its bounds into `atlas` at pixel rectangle (x, y, w, h).
  void Draw(Vec3 boundsMin, Vec3 boundsMax, Vec3 viewFrom, RgbaImage& atlas, int x, int y, int w, int h);
  // Fills a disc of EffectBackdrop into the atlas rectangle, under what is drawn there next.
  void Backdrop(RgbaImage& atlas, int x, int y, int w, int h) const;

  int _baked = 0;
};

}  // namespace game
