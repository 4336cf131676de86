#pragma once
// Renderer: the world's drawing service. Cameras, mesh renderers, lights and lines register with it
// while enabled; in the frame's render phase it draws every screen camera in depth order, then the
// overlays (the UI). Without a back end (headless) it keeps the registry and draws nothing.
// Obtain it with world.GetService<Renderer>().

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/blob_shadows.h"
#include "platform/render/draw_source.h"
#include "platform/render/render_backend.h"
#include "platform/render/shadow_fit.h"
#include "platform/render/view_culling.h"
#include "platform/scene/world.h"

namespace game {

class Camera;
class Light;
class LineRenderer;
class MeshRenderer;
class RenderTexture;

// Draws on top of the cameras' pictures, in pixels (the UI).
class OverlaySource {
 public:
  virtual ~OverlaySource() = default;
  // Appends quads for a target of pass.width x pass.height pixels.
  virtual void CollectOverlay(UiPass& pass) = 0;
};

// How the sun's shadows are drawn.
enum class ShadowQuality {
  Off,   // none
  Blob,  // a soft disc under each small caster (characters, ragdolls, hazards, coins): cheap
  Map,   // a shadow map of every caster: sharp shapes, a lookup for every lit pixel
};

struct RenderSettings {
  bool flat = false;  // lighting and shadows off
  ShadowQuality shadowQuality = ShadowQuality::Map;
  // Draw only what the camera can see (or what can shadow it); false draws everything, to compare.
  bool cullToView = true;
  // Lit materials lit once a vertex and interpolated (the same picture on faceted meshes, nearly
  // the same on smooth ones at phone size, and a much cheaper pixel); false: once a pixel.
  bool vertexLighting = true;
  int shadowMapSize = 1024;   // texels per side
  float shadowDistance = 40;  // world units of the view, from its near plane, that get shadows
  bool headless = false;      // a run without rendering (game --headless): nothing is drawn or read back
  // The 3D scene's resolution as a fraction of the screen's (kMinRenderScale..1), stretched to the
  // screen before the UI, which is always drawn at full resolution.
  float renderScale = 1;
};

inline constexpr float kMinRenderScale = 0.25f;

// What Renderer::WarmUp draws: every mesh and material the content has, and the textures that
// sprites name (each with the kind of asset that names it, for the error of a missing file).
struct RenderWarmUp {
  std::vector<const Mesh*> meshes;
  std::vector<const Material*> materials;
  std::vector<std::pair<std::string, std::string>> textures;  // (user kind, file name)
  // Which frames may come: with the shadow map, without it (blobs or none), and drawn below the
  // screen's resolution and stretched. Each costs a pass of the warm-up.
  bool shadowMap = true, withoutShadowMap = true, scaledScene = true;
};

class Renderer : public WorldService {
 public:
  static constexpr Vec2 kDefaultScreenSize{540, 960};

  explicit Renderer(World& world);
  ~Renderer() override;

  // Installs the GPU back end (the app does, after opening the window); null removes it.
  void AttachBackend(std::unique_ptr<RenderBackend> backend);
  RenderBackend* backend() const { return _backend.get(); }

  // Size of the screen in pixels; headless 540 x 960. Pointer positions, the UI's layout and the
  // cameras' pixel coordinates are in these pixels whatever the render scale.
  Vec2 screenSize() const { return _screenSize; }
  void SetScreenSize(int width, int height);
  // Pixels the screen cameras draw: the screen's size times settings.renderScale, at least 1 x 1.
  Vec2 sceneSize() const;

  RenderSettings settings;

  void Register(Camera& c);
  void Unregister(Camera& c);
  void Register(MeshRenderer& r);
  void Unregister(MeshRenderer& r);
  void Register(Light& l);
  void Unregister(Light& l);
  void Register(LineRenderer& l);
  void Unregister(LineRenderer& l);
  void AddDrawSource(DrawSource& source);
  void RemoveDrawSource(DrawSource& source);
  void AddOverlaySource(OverlaySource& source);
  void RemoveOverlaySource(OverlaySource& source);

  // The enabled camera tagged "MainCamera", else the enabled camera of lowest depth; or null.
  Camera* mainCamera() const;
  const std::vector<Camera*>& cameras() const { return _cameras; }

  // Draws every screen camera, then the overlays. The render phase calls it.
  void RenderFrame();
  // Draws one camera into its target texture (or the screen) now.
  void RenderCamera(Camera& camera);
  // Builds the pass of a camera without drawing it (tests inspect it); valid until the next build.
  const ScenePass& BuildPass(Camera& camera);
  // Draws, off screen and before the first frame, one of everything `set` holds (each mesh and its
  // levels of detail, each material on a static and a skinned quad, the blob disc, dynamic quads),
  // with the shadow map when it may be used and without, on the screen and on a target of a scaled
  // scene, then the overlays (the UI), and clears the screen: the frames after it make no shader,
  // buffer, texture or shadow map, and the driver has compiled its state for each. Nothing without
  // a GPU.
  void WarmUp(const RenderWarmUp& set);
  // Reads the screen after the last RenderFrame into `out` (black without a GPU).
  void ReadScreen(RgbImage& out);

  // A texture that materials and sprites name (Material::texture, Sprite::texture); replaces one of
  // the same name. `pixels` is width x height x 4 bytes (2 for GreyAlpha), rows from the top
  // (texture coordinate v = 0).
  void AddTexture(const std::string& name, int width, int height, const std::uint8_t* pixels, bool smooth = true,
                  TextureChannels channels = TextureChannels::Rgba);
  // The GPU handle of a named texture, 0 when unknown or headless. Loads nothing.
  std::uint32_t textureId(const std::string& name) const;
  // True when a texture of that name was added or loaded (headless too).
  bool HasTexture(const std::string& name) const { return _textures.count(name) > 0; }
  // Folder of the image files that textures are named after ("ui_atlas.png" is
  // <folder>/ui_atlas.png). None by default: the app hands over textures/ of the content folder it
  // loaded, so the renderer needs nothing of the asset registry.
  void SetTextureFolder(std::filesystem::path folder) { _textureFolder = std::move(folder); }
  std::filesystem::path textureFolder() const;
  // The GPU handle of texture `name`, loading its PNG or JPEG file on first use. A missing or
  // unreadable file logs one error naming the file and the asset (`userKind` "sprite", `userName`)
  // and is not tried again; the draw then uses the plain colour (0, as headless and for "").
  std::uint32_t UseTexture(const std::string& name, std::string_view userKind, std::string_view userName);

  // Draw calls of the last RenderFrame (cameras, overlays and any Camera::Render in that frame).
  int lastFrameDrawCalls() const { return _lastFrameDrawCalls; }
  // Draws left out of the last built pass because they could neither show nor shadow the view.
  int lastPassCulled() const { return _culled; }
  // Milliseconds the last RenderFrame took on this thread (building passes and issuing GL calls).
  double lastFrameSubmitMs() const { return _lastFrameSubmitMs; }

 private:
  class Context;
  void BeginCulling(const ScenePass& pass, const Camera& camera);
  // Decides whether a command is drawn (in the view, or into the shadow map only) and notes it for
  // the shadows; false: it can neither show nor darken the view, and is left out.
  bool Admit(DrawCommand& c, const Bounds& worldBounds);
  bool MayShow(const Bounds& worldBounds) const;
  Bounds SkinnedBounds(const Mesh& mesh, std::span<const Mat4> bones);
  void AddBlobShadows(ScenePass& pass);
  void CollectMeshes(ScenePass& pass, const CameraView& view);
  void CollectLines(ScenePass& pass, const CameraView& view);
  void ChooseLight(ScenePass& pass);
  void FitShadow(ScenePass& pass, const CameraView& view);
  void SortTransparent(ScenePass& pass);
  std::uint32_t SceneTarget();
  void ShowSceneTarget();

  [[maybe_unused]] World& _world;
  std::unique_ptr<RenderBackend> _backend;
  Vec2 _screenSize = kDefaultScreenSize;
  std::vector<Camera*> _cameras;
  std::vector<MeshRenderer*> _meshRenderers;
  std::vector<Light*> _lights;
  std::vector<LineRenderer*> _lines;
  std::vector<DrawSource*> _sources;
  std::vector<OverlaySource*> _overlays;
  std::vector<Camera*> _drawOrder;
  ScenePass _pass;
  std::vector<Bounds> _casterBounds;  // of the pass being built, reused
  // Culling of the pass being built.
  Frustum _viewFrustum, _shadowFrustum;
  ShadowQuality _passShadows = ShadowQuality::Off;
  Vec3 _passLight{0, -1, 0};
  float _passGround = 0;                                   // how far down the view's shadows may fall
  std::unordered_map<std::uint64_t, float> _groundOfView;  // the lowest receiver each camera saw last
  float _seenGround = 1e30f;
  Bounds _receivers;
  std::vector<Bounds> _opaqueBounds;  // parallel to the pass's opaque commands
  int _culled = 0;
  // Blob shadows.
  BlobShadows _blobShadows;
  std::vector<Bounds> _blobCasters, _blobGrounds;
  std::vector<BlobShadow> _blobs;
  Mesh _blobMesh;
  Material _blobMaterial;
  // Per skinned mesh, the bind-pose bounds of the vertices each bone moves.
  struct BoneBounds {
    std::uint32_t version = 0;
    std::vector<Bounds> bones;
  };
  std::unordered_map<std::uint64_t, BoneBounds> _boneBounds;
  UiPass _uiPass;
  Material _defaultMaterial;  // lit white, for renderers without a material
  Material _lineMaterial;     // unlit, alpha-blended, for lines without a material
  struct NamedTexture {
    int width = 0, height = 0;
    bool smooth = true;
    // Kept only while there is no back end to upload to (headless, or before the window opens);
    // once uploaded the pixels live on the GPU alone.
    std::vector<std::uint8_t> pixels;
    TextureChannels channels = TextureChannels::Rgba;
    bool fromFile = false;  // loaded by UseTexture: a later back end loads it again
    std::uint32_t id = 0;
  };
  std::unordered_map<std::string, NamedTexture> _textures;
  std::unordered_set<std::string> _failedTextures;  // named by a draw, but the file did not load
  std::filesystem::path _textureFolder;
  // The screen cameras' target while the render scale is below 1 (0: they draw to the screen).
  std::uint32_t _sceneTarget = 0;
  Vec2 _sceneTargetSize{0, 0};
  bool _inFrame = false;
  std::uint64_t _drawCallsAtFrameStart = 0;
  int _lastFrameDrawCalls = 0;
  double _lastFrameSubmitMs = 0;
};

}  // namespace game
