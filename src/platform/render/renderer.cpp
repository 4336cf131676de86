/*
 * Turns the registered scene objects into one ScenePass per camera and hands it to the back end.
 * BuildPass chooses the light, resets the culling state, collects meshes, lines and draw sources,
 * then settles the shadows and sorts the transparent draws; later steps read what earlier ones
 * recorded, so their order matters. The pass and the culling lists are shared by all cameras, so a
 * built pass holds only until the next build. RenderFrame runs the cameras by depth, shows the
 * scaled scene and lays the UI over it. Textures are found by name and read from file on first
 * use.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/image_codec.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_texture.h"
#include "platform/render/shadow_fit.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

// Erasing keeps the order of the rest, which decides the light in use and the order of cameras
// with equal depth. An item that is not listed is ignored.
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  if (auto it = std::find(list.begin(), list.end(), item); it != list.end()) list.erase(it);
}

// Adding an item twice leaves one entry, so it is not drawn twice and one removal is enough.
template <class T>
void AddTo(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Larger means farther from the eye: SortTransparent puts the largest values first.
float ViewDepth(const Mat4& view, Vec3 world) { return (view * Vec4(world, 1.0f)).z; }

bool IsTransparent(const Material& m) { return m.blend != BlendMode::Opaque; }

// A flat square on the ground, x and z from -1 to 1, texture coordinates 0..1: a blob shadow.
Mesh BlobMesh() {
  Mesh m;
  m.name = "Blob Shadow";
  for (Vec3 p : {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(1, 0, 1), Vec3(-1, 0, 1)})
    m.vertices.push_back({p, {0, 1, 0}, {(p.x + 1) * 0.5f, (p.z + 1) * 0.5f}});
  // Both triangles wind so that their cross product points up, matching the vertex normals.
  m.indices = {0, 2, 1, 0, 3, 2};
  // Sets the bounds to (-1, 0, -1)..(1, 0, 1), which AddBlobShadows transforms to cull each disc.
  m.Changed();
  return m;
}

// A disc whose darkness falls off smoothly from the centre to nothing at the rim: the alpha of a
// blob shadow (its colour comes from the tint).
std::vector<std::uint8_t> BlobTexture(int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  const float half = 0.5f * static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Measured from pixel centres in units of the radius: at size 64, column 0 gives (0.5 - 32)
      // / 32 = -0.984 and column 63 gives 0.984, so the disc is symmetrical.
      const float dx = (static_cast<float>(x) + 0.5f - half) / half, dy = (static_cast<float>(y) + 0.5f - half) / half;
      // Full darkness over the inner third, then a smooth fall to the rim.
      const float t = math::Clamp01((1 - std::sqrt(dx * dx + dy * dy)) * 1.5f);
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
      p[0] = p[1] = p[2] = 255;
      // A smooth step of t. At 0.6 of the radius t is 0.4 * 1.5 = 0.6, and 0.36 * 1.8 = 0.648
      // gives an alpha of 165. The corners lie beyond the radius, where t is clamped to 0.
      p[3] = static_cast<std::uint8_t>(std::lround(255 * t * t * (3 - 2 * t)));
    }
  return rgba;
}

// A small quad facing the camera, and the same quad hanging on one bone: stand-ins that draw a
// material through the static and the skinned programs.
Mesh WarmUpQuad(bool skinned) {
  Mesh m;
  m.name = skinned ? "Warm-up Skinned Quad" : "Warm-up Quad";
  for (Vec3 p : {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)}) {
    MeshVertex v;
    v.position = p;
    v.normal = {0, 0, -1};
    if (skinned) v.weights = {1, 0, 0, 0};
    m.vertices.push_back(v);
  }
  m.indices = {0, 1, 2, 0, 2, 3};
  if (skinned) {
    // One bind pose is what makes skinned() true, so WarmUp sends this quad with a bone matrix.
    m.bindPoses = {Mat4(1.0f)};
    m.boneNames = {"Root"};
  }
  m.Changed();
  return m;
}

// Used like a file name in the material, but the constructor adds the picture under it, so
// UseTexture finds it in the table and reads no file.
constexpr const char* kBlobTexture = "renderer:blob-shadow";

// The darkness a shadow map gives a floor lit by `light`: the share of the floor's light that the
// sun brings, times the light's shadow strength.
float BlobStrength(const DirectionalLightData& light, const Rgba& ambient) {
  // The cosine between the floor's upward normal and the way to the light: 1 for a sun straight
  // overhead, 0 or less for one at or below the horizon.
  const float facing = -light.direction.y;
  const float t = math::Clamp01((facing + 0.05f) / 0.4f);
  // A soft step plus a small linear part. Facing 1 gives 0.8 + 0.2 = 1; facing 0.15 gives t = 0.5,
  // so 0.4 + 0.03 = 0.43; facing -0.05 gives 0.
  const float band = t * t * (3 - 2 * t) * 0.8f + 0.2f * std::max(facing, 0.0f);
  auto luminance = [](const Rgba& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
  const float sun = luminance(light.color) * light.intensity * band;
  const float sky = luminance(ambient);
  // With sun 0.6, sky 0.4 and strength 0.5 the result is 0.3. The test avoids dividing by zero
  // when neither gives any light.
  return sun + sky > 0 ? light.shadowStrength * sun / (sun + sky) : 0;
}

// The mesh to draw for `mesh` placed in `worldBounds`: the coarsest of its stand-ins whose size
// still covers what the bounds span on screen (the whole mesh near the eye or behind it).
const Mesh* LevelOfDetail(const Mesh& mesh, const Bounds& worldBounds, const CameraView& view, int passHeight) {
  const Vec4 clip = view.projection * (view.view * Vec4(worldBounds.center(), 1.0f));
  // Written as a negation so that a NaN also falls back to the whole mesh.
  if (!(clip.w > 1e-4f)) return &mesh;
  const float diameter = glm::length(worldBounds.max - worldBounds.min);
  // projection[1][1] is 1 / tan(half the field of view) for a perspective camera. At 60 degrees it
  // is 1.732, so a diameter of 2 at depth 10 in a view 1000 pixels high spans 2 * 1.732 * 0.5 *
  // 1000 / 10 = 173 pixels.
  const float pixels = diameter * std::abs(view.projection[1][1]) * 0.5f * static_cast<float>(passHeight) / clip.w;
  const Mesh* chosen = &mesh;
  for (const MeshLod& lod : mesh.lods) {
    if (!lod.mesh || pixels > lod.maxPixels) break;
    chosen = lod.mesh.get();
  }
  return chosen;
}

}  // namespace

void UiPass::AddQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Rgba& color, std::uint32_t texture) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({{min.x, min.y}, {uvMin.x, uvMin.y}, color});
  vertices.push_back({{max.x, min.y}, {uvMax.x, uvMin.y}, color});
  vertices.push_back({{max.x, max.y}, {uvMax.x, uvMax.y}, color});
  vertices.push_back({{min.x, max.y}, {uvMin.x, uvMax.y}, color});
  const auto first = static_cast<std::uint32_t>(indices.size());
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  // Merging needs the last batch to end exactly where the new indices start: {T, 0, 6} followed by
  // another quad of T becomes {T, 0, 12}. Only the last batch is tried, so quads keep their
  // painting order when textures alternate.
  if (!batches.empty() && batches.back().texture == texture && batches.back().first + batches.back().count == first)
    batches.back().count += 6;
  else
    batches.push_back({texture, first, 6});
}

// The DrawContext that sources write into: appends to the pass being built.
class Renderer::Context final : public DrawContext {
 public:
  // Keeps references only, so the pass and the view must outlive the context.
  Context(Renderer& r, ScenePass& pass, const CameraView& view) : _r(r), _pass(pass), _view(view) {}
  const CameraView& camera() const override { return _view; }
  bool MayShow(const Bounds& worldBounds) const override { return _r.MayShow(worldBounds); }

  void DrawMesh(const Mesh& mesh, const Material& material, const Mat4& model) override {
    DrawCommand c;
    c.mesh = &mesh;
    c.material = &material;
    c.model = model;
    c.castShadows = material.castShadows;
    Push(c, Bounds::Transformed({mesh.boundsMin, mesh.boundsMax}, model));
  }

  void DrawSkinnedMesh(const Mesh& mesh, const Material& material, std::span<const Mat4> bones) override {
    // Without bones the vertices are taken as world coordinates and the mesh goes the static way.
    if (bones.empty()) return DrawMesh(mesh, material, Mat4(1.0f));
    // Bones past the limit are left out of both the bounds and the pass.
    const std::size_t n = std::min<std::size_t>(bones.size(), kMaxBones);
    DrawCommand c;
    c.mesh = &mesh;
    c.material = &material;
    c.castShadows = material.castShadows;
    const Bounds bounds = _r.SkinnedBounds(mesh, bones.first(n));
    // Tested before the matrices are copied, so a culled mesh leaves none behind in the pass.
    if (!Admit(c, bounds)) return;
    c.boneFirst = static_cast<std::uint32_t>(_pass.bones.size());
    // A count above zero also stops Append from swapping in a coarser mesh, so it must be set
    // before that call.
    c.boneCount = static_cast<std::uint32_t>(n);
    _pass.bones.insert(_pass.bones.end(), bones.begin(), bones.begin() + static_cast<std::ptrdiff_t>(n));
    Append(c, bounds);
  }

  void DrawBillboards(std::span<const Billboard> quads, const Material& material) override {
    if (quads.empty()) return;
    Bounds bounds;
    for (const Billboard& q : quads) {
      // Half the longer side times a little over the square root of 2 covers the quad at any
      // rotation: a 2 x 1 quad gets 1.414, while its corner is 1.118 from the centre.
      const float reach = 0.5f * std::max(q.size.x, q.size.y) * 1.4143f;  // a turned square's corner
      bounds.Add(Bounds{q.center - reach, q.center + reach});
    }
    DrawCommand c;
    c.material = &material;
    c.castShadows = false;
    // The quads form one command, so they are kept or culled together, by the box around them all.
    if (!Admit(c, bounds)) return;
    c.dynamicFirst = static_cast<std::uint32_t>(_pass.dynamicIndices.size());
    for (const Billboard& q : quads) {
      const float rad = glm::radians(q.rotationDegrees);
      const float cs = std::cos(rad), sn = std::sin(rad);
      // Turns the camera's axes within the view plane, from right towards up. At 90 degrees right
      // becomes up and up becomes minus right, so the two stay perpendicular.
      const Vec3 right = (_view.right * cs + _view.up * sn) * (q.size.x * 0.5f);
      const Vec3 up = (_view.up * cs - _view.right * sn) * (q.size.y * 0.5f);
      const auto base = static_cast<std::uint32_t>(_pass.dynamicVertices.size());
      // The lower corners take uvMax.y because texture rows count from the top of the image.
      _pass.dynamicVertices.push_back({q.center - right - up, {q.uvMin.x, q.uvMax.y}, q.color});
      _pass.dynamicVertices.push_back({q.center + right - up, {q.uvMax.x, q.uvMax.y}, q.color});
      _pass.dynamicVertices.push_back({q.center + right + up, {q.uvMax.x, q.uvMin.y}, q.color});
      _pass.dynamicVertices.push_back({q.center - right + up, {q.uvMin.x, q.uvMin.y}, q.color});
      for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) _pass.dynamicIndices.push_back(base + i);
    }
    c.dynamicCount = static_cast<std::uint32_t>(_pass.dynamicIndices.size()) - c.dynamicFirst;
    Append(c, bounds);
  }

  // Admits and appends a command whose bounds are known.
  void Push(DrawCommand& c, const Bounds& worldBounds) {
    if (Admit(c, worldBounds)) Append(c, worldBounds);
  }

 private:
  bool Admit(DrawCommand& c, const Bounds& worldBounds) { return _r.Admit(c, worldBounds); }
  void Append(DrawCommand& c, const Bounds& worldBounds) {
    // The coarser mesh is chosen after admission, so culling has used the bounds of the whole
    // mesh.
    if (c.mesh && !c.boneCount && !c.mesh->lods.empty())
      c.mesh = LevelOfDetail(*c.mesh, worldBounds, _view, _pass.height);
    c.viewDepth = ViewDepth(_view.view, worldBounds.center());
    // The first use of a name may read its file here; a texture that fails gives 0, which draws
    // plain white under the material's colour.
    c.texture = _r.UseTexture(c.material->texture, "material", c.material->name);
    if (IsTransparent(*c.material)) {
      _pass.transparent.push_back(c);
    } else {
      _pass.opaque.push_back(c);
      _r._opaqueBounds.push_back(worldBounds);
    }
  }

  Renderer& _r;
  ScenePass& _pass;
  const CameraView& _view;
};

Renderer::Renderer(World& world) : _world(world), _blobMesh(BlobMesh()) {
  _defaultMaterial.name = "Default";
  _blobMaterial.name = "Blob Shadow";
  _blobMaterial.kind = MaterialKind::Unlit;
  _blobMaterial.blend = BlendMode::Alpha;
  _blobMaterial.castShadows = false;
  _blobMaterial.doubleSided = true;  // seen from above only; no winding to get wrong
  _blobMaterial.texture = kBlobTexture;
  const auto blob = BlobTexture(64);
  // No back end is attached yet, so AddTexture keeps a copy of the pixels and AttachBackend
  // uploads it later.
  AddTexture(kBlobTexture, 64, 64, blob.data());
  _lineMaterial.name = "Default-Line";
  _lineMaterial.kind = MaterialKind::Unlit;
  _lineMaterial.blend = BlendMode::Alpha;
  _lineMaterial.castShadows = false;
  _lineMaterial.doubleSided = true;
  // Without a back end the phase does nothing, so a headless World can run its phases unchanged.
  world.AddPhaseHook(Phase::Render, [this] {
    if (_backend) RenderFrame();
  });
}

Renderer::~Renderer() = default;

void Renderer::AttachBackend(std::unique_ptr<RenderBackend> backend) {
  _backend = std::move(backend);
  _sceneTarget = 0;  // went with the old back end
  _sceneTargetSize = Vec2(0);
  if (!_backend) return;
  for (auto it = _textures.begin(); it != _textures.end();) {
    NamedTexture& t = it->second;
    if (t.pixels.empty()) {
      // Uploaded to the last back end and let go: a file is read again when next used; a picture
      // made in code is gone with it.
      if (!t.fromFile) Log::Error(fmt::format("Texture \"{}\" went with the previous renderer", it->first));
      // erase returns the next entry, so the loop advances by hand only for the textures it keeps.
      it = _textures.erase(it);
      continue;
    }
    t.id = _backend->CreateTexture(t.width, t.height, t.pixels.data(), t.smooth, t.channels);
    // Swapping with an empty vector gives the memory back, which clear() would not. From here on,
    // empty pixels mark a texture that lives only in the back end.
    std::vector<std::uint8_t>().swap(t.pixels);
    ++it;
  }
  // The count is a running total, so the next frame must be measured from its present value.
  _drawCallsAtFrameStart = _backend->drawCallCount();
}

void Renderer::SetScreenSize(int width, int height) { _screenSize = Vec2(std::max(width, 1), std::max(height, 1)); }

Vec2 Renderer::sceneSize() const {
  const float scale = std::clamp(settings.renderScale, kMinRenderScale, 1.0f);
  // Rounded to whole pixels and never below 1: a scale of 0.75, if the lower limit allows it,
  // turns 1280 x 720 into 960 x 540.
  return glm::max(glm::round(_screenSize * scale), Vec2(1));
}

// The target of the screen cameras: 0 (the screen) at full scale, else an off-screen target of the
// scene's size, made again when the size changes.
std::uint32_t Renderer::SceneTarget() {
  const Vec2 size = sceneSize();
  // Exact comparison works because the screen size holds whole numbers, which rounding leaves as
  // they are at scale 1. An existing target is kept meanwhile, in case the scale drops again.
  if (size == _screenSize) return 0;
  if (_sceneTarget && size == _sceneTargetSize) return _sceneTarget;
  if (_sceneTarget) _backend->DestroyTarget(_sceneTarget);
  _sceneTarget = _backend->CreateTarget(static_cast<int>(size.x), static_cast<int>(size.y));
  _sceneTargetSize = size;
  return _sceneTarget;
}

void Renderer::ShowSceneTarget() {
  const Vec2 size = sceneSize();
  if (size == _screenSize || !_sceneTarget) return;
  _backend->BlitToScreen(_sceneTarget, static_cast<int>(size.x), static_cast<int>(size.y),
                         static_cast<int>(_screenSize.x), static_cast<int>(_screenSize.y));
}

// Cameras, lights and lines use the searching helpers, which keep the order of registration; mesh
// renderers below use slots instead.
void Renderer::Register(Camera& c) { AddTo(_cameras, &c); }
void Renderer::Unregister(Camera& c) { RemoveFrom(_cameras, &c); }
// A level may hold tens of thousands of renderers: each keeps its place in the list, and the last
// one fills the hole a leaving one makes (the draw order does not follow the list).
void Renderer::Register(MeshRenderer& r) {
  if (r._slot >= 0) return;
  r._slot = static_cast<int>(_meshRenderers.size());
  _meshRenderers.push_back(&r);
}
void Renderer::Unregister(MeshRenderer& r) {
  if (r._slot < 0) return;
  const auto at = static_cast<std::size_t>(r._slot);
  // With A, B, C listed, removing A moves C into slot 0 and leaves C, B. When the leaving one is
  // itself the last, these lines assign it to its own place, so its slot may be set to -1 only
  // after them.
  _meshRenderers[at] = _meshRenderers.back();
  _meshRenderers[at]->_slot = r._slot;
  _meshRenderers.pop_back();
  r._slot = -1;
}
void Renderer::Register(Light& l) { AddTo(_lights, &l); }
void Renderer::Unregister(Light& l) { RemoveFrom(_lights, &l); }
void Renderer::Register(LineRenderer& l) { AddTo(_lines, &l); }
void Renderer::Unregister(LineRenderer& l) { RemoveFrom(_lines, &l); }
void Renderer::AddDrawSource(DrawSource& s) { AddTo(_sources, &s); }
void Renderer::RemoveDrawSource(DrawSource& s) { RemoveFrom(_sources, &s); }
void Renderer::AddOverlaySource(OverlaySource& s) { AddTo(_overlays, &s); }
void Renderer::RemoveOverlaySource(OverlaySource& s) { RemoveFrom(_overlays, &s); }

Camera* Renderer::mainCamera() const {
  Camera* lowest = nullptr;
  for (Camera* c : _cameras) {
    if (!c->isActiveAndEnabled()) continue;
    static const TagId kMainCamera{"MainCamera"};
    // The first enabled camera with the tag wins, whatever its depth.
    if (c->CompareTag(kMainCamera)) return c;
    // The strict comparison lets the earliest registered camera win among equal depths. With no
    // enabled camera the result is null.
    if (!lowest || c->depth < lowest->depth) lowest = c;
  }
  return lowest;
}

void Renderer::RenderFrame() {
  if (!_backend) return;
  const auto start = std::chrono::steady_clock::now();
  // Sorting a copy leaves _cameras in the order of registration, which mainCamera depends on. The
  // stable sort keeps that order for equal depths, so the later registered camera draws over the
  // earlier one.
  _drawOrder.assign(_cameras.begin(), _cameras.end());
  std::stable_sort(_drawOrder.begin(), _drawOrder.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  bool screenDrawn = false;
  // Tells RenderCamera to hold back the blit, so that several screen cameras build up one picture
  // that is shown once.
  _inFrame = true;
  for (Camera* c : _drawOrder) {
    if (!c->isActiveAndEnabled()) continue;
    RenderCamera(*c);
    // Cameras that render into textures do not count: with those alone, the screen is still
    // cleared to black below.
    screenDrawn |= c->targetTexture() == nullptr;
  }
  _inFrame = false;
  const int w = static_cast<int>(_screenSize.x), h = static_cast<int>(_screenSize.y);
  if (screenDrawn)
    ShowSceneTarget();
  else
    _backend->Clear(0, w, h, Rgba{0, 0, 0, 1});
  _uiPass.Clear();
  _uiPass.width = w;
  _uiPass.height = h;
  // Collected after the scene has been stretched to the screen, so the UI is drawn at full
  // resolution whatever the render scale.
  for (OverlaySource* o : _overlays) o->CollectOverlay(_uiPass);
  if (!_uiPass.batches.empty()) _backend->DrawUi(_uiPass);
  _backend->EndFrame();
  const std::uint64_t now = _backend->drawCallCount();
  // Draw calls since the end of the last frame, which includes any RenderCamera call made between
  // frames.
  _lastFrameDrawCalls = static_cast<int>(now - _drawCallsAtFrameStart);
  _drawCallsAtFrameStart = now;
  // Nothing waits for the GPU here, so this is the time the CPU spent in the frame and not how
  // long the drawing took.
  _lastFrameSubmitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::RenderCamera(Camera& camera) {
  if (!_backend) return;
  _backend->DrawScene(BuildPass(camera));
  // Outside the frame a screen camera's picture is shown at once; in it, after the last camera.
  if (!_inFrame && !camera.targetTexture()) ShowSceneTarget();
}

const ScenePass& Renderer::BuildPass(Camera& camera) {
  ScenePass& pass = _pass;
  pass.Clear();
  RenderTexture* target = camera.targetTexture();
  // Without a back end the target is 0 and the pass is still built in full, so its contents can be
  // examined headless.
  pass.target = target ? target->backendTarget() : _backend ? SceneTarget() : 0;
  const Vec2 size = target ? camera.pixelSize() : sceneSize();
  pass.width = static_cast<int>(size.x);
  pass.height = static_cast<int>(size.y);
  pass.view = camera.worldToCameraMatrix();
  pass.projection = camera.projectionMatrix();
  pass.cameraPosition = camera.transform().position();
  pass.clearColor = camera.backgroundColor;
  pass.clearColorBuffer = camera.clearColor;
  pass.lit = !settings.flat;
  pass.vertexLighting = settings.vertexLighting;
  // Going through 32 unsigned bits stops a negative id from being sign-extended: -1 becomes
  // 0xFFFFFFFF, which stays distinct from the all-ones 64-bit id that WarmUp uses.
  pass.viewId = static_cast<std::uint64_t>(static_cast<std::uint32_t>(camera.GetInstanceID()));

  CameraView view;
  view.view = pass.view;
  view.projection = pass.projection;
  view.position = pass.cameraPosition;
  view.right = camera.transform().right();
  view.up = camera.transform().up();
  view.forward = camera.transform().forward();
  view.cullingMask = camera.cullingMask.bits();

  // Must come before BeginCulling, which reads the light's direction and whether it casts shadows.
  ChooseLight(pass);
  BeginCulling(pass, camera);
  CollectMeshes(pass, view);
  CollectLines(pass, view);
  Context context(*this, pass, view);
  for (DrawSource* s : _sources) s->CollectDraws(context);
  // The ground is known only after everything has been admitted, so it serves this camera's next
  // pass. The value 1e30 means that no ground was seen, and the earlier height then stays.
  if (_seenGround < 1e30f) _groundOfView[pass.viewId] = _seenGround;
  // Both kinds of shadow wait until all draws are in, because they work from the casters and
  // receivers that Admit recorded.
  if (_passShadows == ShadowQuality::Map) FitShadow(pass, view);
  if (_passShadows == ShadowQuality::Blob) AddBlobShadows(pass);
  // Leaves the flag set only for a shadow map that FitShadow accepted. With blob shadows it must
  // be false, or the back end would be told to use a map.
  pass.light.shadows = _passShadows == ShadowQuality::Map && pass.light.shadows;
  SortTransparent(pass);
  return pass;
}

void Renderer::BeginCulling(const ScenePass& pass, const Camera& camera) {
  const Mat4 viewProjection = pass.projection * pass.view;
  _viewFrustum = Frustum::Of(viewProjection);
  // Shadows need lit mode, an enabled light and a light that casts; only then does the quality
  // setting count.
  _passShadows = pass.lit && pass.hasLight && pass.light.shadows ? settings.shadowQuality : ShadowQuality::Off;
  _passLight = pass.light.direction;
  // The shadow map covers the view up to the shadow distance from its near plane.
  _shadowFrustum = Frustum::Of(viewProjection, camera.nearClipPlane + settings.shadowDistance);
  // Until this camera has seen its ground, a shadow may fall any distance.
  const auto ground = _groundOfView.find(pass.viewId);
  // The ground as this camera last saw it. On its first pass it lies so far down that casters are
  // swept almost without limit, which keeps too much and not too little.
  _passGround = ground != _groundOfView.end() ? ground->second : -1e30f;
  _seenGround = 1e30f;
  // An empty box that Admit grows by each visible lit mesh; FitShadow aims the light's view at it.
  _receivers = Bounds{};
  _opaqueBounds.clear();
  _casterBounds.clear();
  _blobCasters.clear();
  _blobGrounds.clear();
  _culled = 0;
}

// An early test for draw sources, with the same reasoning as Admit but recording nothing: true
// when the box is in view, or when its shadow on the way to the ground may reach the view. A
// source can skip the work of building a draw that would be dropped.
bool Renderer::MayShow(const Bounds& b) const {
  if (!settings.cullToView || _viewFrustum.Intersects(b)) return true;
  if (_passShadows == ShadowQuality::Off) return false;
  const Frustum& reach = _passShadows == ShadowQuality::Map ? _shadowFrustum : _viewFrustum;
  return reach.Intersects(SweptTowards(b, _passLight, _passGround));
}

bool Renderer::Admit(DrawCommand& c, const Bounds& b) {
  c.visible = !settings.cullToView || _viewFrustum.Intersects(b);
  // Lines and billboards have no mesh and so do not cast.
  const bool caster = c.castShadows && c.mesh != nullptr;
  bool mapCaster = false;
  if (caster && _passShadows != ShadowQuality::Off) {
    // What lies outside the view darkens it only where its shadow, falling along the light to
    // the ground, reaches into the view (the map's part of it, for the shadow map).
    const bool reaches = c.visible || !settings.cullToView ||
                         (_passShadows == ShadowQuality::Map ? _shadowFrustum : _viewFrustum)
                             .Intersects(SweptTowards(b, _passLight, _passGround));
    mapCaster = reaches && _passShadows == ShadowQuality::Map;
    // Recorded even for a caster outside the view: the object itself is then dropped below, but
    // its disc may still lie within the picture.
    if (reaches && _passShadows == ShadowQuality::Blob && BlobShadows::CastsBlob(b)) _blobCasters.push_back(b);
  }
  // From here the flag no longer means that the object may cast but that it is to be drawn into
  // the shadow map, so it is false for blob shadows.
  c.castShadows = mapCaster;
  // Dropped only when it serves neither the view nor the map. A caster kept for the map alone
  // stays in the pass with visible false.
  if (!c.visible && !mapCaster) {
    ++_culled;
    return false;
  }
  const bool lit = c.mesh && c.material->kind == MaterialKind::Lit;
  if (c.visible && lit) {
    _receivers.Add(b);
    // Big still pieces (floors, walls) are the ground that blob shadows lie on.
    if (!c.boneCount && std::min(b.max.x - b.min.x, b.max.z - b.min.z) >= 1.0f) {
      // The shorter horizontal side decides: a piece of 10 x 4 counts, one of 10 x 0.2 does not.
      _blobGrounds.push_back(b);
      // The underside of the lowest such piece, so that shadows are followed down far enough.
      _seenGround = std::min(_seenGround, b.min.y);
    }
  }
  if (mapCaster) _casterBounds.push_back(b);
  return true;
}

// The bounds of a skinned mesh: each bone's share of the bind pose, moved by that bone. A vertex
// that several bones move lies between their moves, so inside the union.
Bounds Renderer::SkinnedBounds(const Mesh& mesh, std::span<const Mat4> bones) {
  // Keyed by the mesh's id and not its address, which a later mesh could take over.
  BoneBounds& cache = _boneBounds[mesh.id()];
  // The vertices are walked only for a new entry or after Mesh::Changed; otherwise a call costs
  // one box per bone.
  if (cache.bones.empty() || cache.version != mesh.version) {
    cache.version = mesh.version;
    // At least one box, so that bone 0 exists below even for a mesh without bind poses.
    cache.bones.assign(std::max<std::size_t>(mesh.bindPoses.size(), 1), Bounds{});
    for (const MeshVertex& v : mesh.vertices) {
      bool any = false;
      for (int k = 0; k < 4; ++k) {
        const std::size_t bone = v.bones[static_cast<std::size_t>(k)];
        // Skips unused influences and indices beyond the bone list, which would write outside the
        // cache.
        if (v.weights[static_cast<std::size_t>(k)] <= 0 || bone >= cache.bones.size()) continue;
        cache.bones[bone].Add(v.position);
        any = true;
      }
      if (!any) cache.bones[0].Add(v.position);  // drawn by bone 0, as the shader does
    }
  }
  Bounds out;
  // Stops at the shorter list, since the caller may pass fewer bones than the mesh has.
  for (std::size_t i = 0; i < cache.bones.size() && i < bones.size(); ++i)
    out.Add(Bounds::Transformed(cache.bones[i], bones[i]));
  return out;
}

void Renderer::CollectMeshes(ScenePass& pass, const CameraView& view) {
  Context context(*this, pass, view);
  for (MeshRenderer* r : _meshRenderers) {
    if (!r->isActiveAndEnabled() || !context.Sees(r->gameObject().layer())) continue;
    const MeshFilter* filter = r->filter();
    const Mesh* mesh = filter ? filter->sharedMesh.get() : nullptr;
    if (!mesh || mesh->indices.empty()) continue;
    const Material* material = r->drawnMaterial();
    // Only null falls back to the default look; a material instance or shared material has already
    // been preferred by drawnMaterial.
    if (!material) material = &_defaultMaterial;
    DrawCommand c;
    c.mesh = mesh;
    c.material = material;
    c.model = r->transform().localToWorldMatrix();
    c.castShadows = r->castShadows && material->castShadows;
    // Push and not DrawMesh, because DrawMesh would take castShadows from the material alone and
    // lose the renderer's own switch.
    context.Push(c, Bounds::Transformed({mesh->boundsMin, mesh->boundsMax}, c.model));
  }
}

// Builds the strips directly in the pass without going through Admit, so lines are not culled to
// the view and do not add to the culled count.
void Renderer::CollectLines(ScenePass& pass, const CameraView& view) {
  for (LineRenderer* line : _lines) {
    const std::size_t n = line->positions.size();
    if (!line->isActiveAndEnabled() || n < 2 || !((view.cullingMask >> line->gameObject().layer()) & 1u)) continue;
    const Mat4 toWorld = line->useWorldSpace ? Mat4(1.0f) : line->transform().localToWorldMatrix();
    auto point = [&](std::size_t i) { return Vec3(toWorld * Vec4(line->positions[i], 1.0f)); };
    float total = 0;
    // The whole length is needed before the first vertex, as width and colour depend on the share
    // of it already covered.
    for (std::size_t i = 1; i < n; ++i) total += glm::length(point(i) - point(i - 1));
    DrawCommand c;
    c.material = line->sharedMaterial ? line->sharedMaterial.get() : &_lineMaterial;
    c.castShadows = false;
    c.dynamicFirst = static_cast<std::uint32_t>(pass.dynamicIndices.size());
    float along = 0;
    Vec3 sum(0);
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3 p = point(i);
      if (i > 0) along += glm::length(p - point(i - 1));
      // Points at 0, 1 and 4 along a straight line get 0, 0.25 and 1. When all points coincide the
      // length is 0 and the start values are used.
      const float t = total > 0 ? along / total : 0;
      // Runs from the previous point to the next, so an inner corner gets a direction between its
      // two segments; the ends use their single segment.
      Vec3 tangent = math::Normalized(point(std::min(i + 1, n - 1)) - point(i > 0 ? i - 1 : 0));
      // Perpendicular both to the line and to the way to the eye, which turns the strip's flat
      // side to the camera.
      Vec3 side = math::Normalized(glm::cross(tangent, view.position - p));
      // The cross product vanishes where the line points straight at the eye or its neighbouring
      // points coincide; the camera's up axis then gives the strip a width.
      if (side == Vec3(0)) side = view.up;
      side *= math::Lerp(line->startWidth, line->endWidth, t) * 0.5f;
      const Rgba color = math::Lerp(line->startColor, line->endColor, t);
      const auto base = static_cast<std::uint32_t>(pass.dynamicVertices.size());
      pass.dynamicVertices.push_back({p - side, {t, 1}, color});
      pass.dynamicVertices.push_back({p + side, {t, 0}, color});
      // Each point after the first joins its two vertices to the previous pair. For the second
      // point of the first line base is 2, giving the triangles 0, 1, 3 and 0, 3, 2.
      if (i > 0)
        for (std::uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) pass.dynamicIndices.push_back(base - 2 + k);
      sum += p;
    }
    c.dynamicCount = static_cast<std::uint32_t>(pass.dynamicIndices.size()) - c.dynamicFirst;
    // The strip is sorted as a whole, by the mean of its points.
    c.viewDepth = ViewDepth(view.view, sum / static_cast<float>(n));
    c.texture = UseTexture(c.material->texture, "material", c.material->name);
    (IsTransparent(*c.material) ? pass.transparent : pass.opaque).push_back(c);
  }
}

void Renderer::ChooseLight(ScenePass& pass) {
  for (Light* l : _lights) {
    // The first enabled light in order of registration is used. With none, hasLight stays false
    // from Clear, and BeginCulling then turns shadows off.
    if (!l->isActiveAndEnabled()) continue;
    pass.hasLight = true;
    pass.light.direction = math::Normalized(l->transform().forward());
    pass.light.color = l->color;
    pass.light.intensity = l->intensity;
    pass.light.shadows = l->shadows;  // the settings choose how, when it casts at all
    // Beyond 0..1 the shadow would brighten the surface or darken it past black.
    pass.light.shadowStrength = std::clamp(l->shadowStrength, 0.0f, 1.0f);
    pass.light.shadowMapSize = std::clamp(settings.shadowMapSize, 64, 4096);
    pass.ambient = l->ambientColor;
    return;
  }
}

// Fits the light's view to the receivers the camera sees, and leaves out of the shadow pass the
// casters that cannot darken any of it.
void Renderer::FitShadow(ScenePass& pass, const CameraView& view) {
  for (const DrawCommand& c : pass.transparent)
    if (c.mesh && c.material->kind == MaterialKind::Lit && c.visible) {
      const Mat4& model = c.boneCount ? pass.bones[c.boneFirst] : c.model;
      _receivers.Add(Bounds::Transformed({c.mesh->boundsMin, c.mesh->boundsMax}, model));
    }
  const ShadowFit fit = FitShadowToView(view.projection * view.view, settings.shadowDistance, pass.light.direction,
                                        _receivers, _casterBounds, pass.light.shadowMapSize);
  // With no usable fit the pass goes on without a shadow map.
  if (!fit.ok) {
    pass.light.shadows = false;
    return;
  }
  pass.light.shadowViewProjection = fit.viewProjection;
  int covered = 0;
  for (std::size_t i = 0; i < pass.opaque.size(); ++i) {
    DrawCommand& c = pass.opaque[i];
    if (!c.castShadows) continue;
    c.castShadows = CasterCovered(fit, _opaqueBounds[i]);
    // Adds 1 for each caster that is still covered.
    covered += c.castShadows;
  }
  // A caster outside the view that cannot shade the covered region is not drawn at all.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pass.opaque.size(); ++i) {
    if (!pass.opaque[i].visible && !pass.opaque[i].castShadows) {
      ++_culled;
      continue;
    }
    pass.opaque[kept] = pass.opaque[i];
    _opaqueBounds[kept++] = _opaqueBounds[i];
  }
  pass.opaque.resize(kept);
  _opaqueBounds.resize(kept);
  // With no opaque caster left in the covered region, the pass goes without its shadow map.
  if (covered == 0) pass.light.shadows = false;
}

// One disc under each small caster, as decals on the opaque surfaces.
void Renderer::AddBlobShadows(ScenePass& pass) {
  // Admit collected the casters and grounds during this pass; the finished discs are written to
  // _blobs.
  _blobShadows.Build(_blobCasters, _blobGrounds, pass.light.direction, BlobStrength(pass.light, pass.ambient), _blobs);
  for (const BlobShadow& s : _blobs) {
    DrawCommand c;
    c.mesh = &_blobMesh;
    c.material = &_blobMaterial;
    // The mesh reaches from -1 to 1, so half sizes are the right scale: 0.5 makes a disc one unit
    // across. The y scale of 1 changes nothing on a flat mesh.
    c.model = glm::scale(glm::translate(Mat4(1.0f), s.center), Vec3(s.halfSize.x, 1, s.halfSize.y));
    // Black, so only the alpha shows: the texture's fall-off times the strength of this shadow.
    c.tint = Rgba{0, 0, 0, s.alpha};
    c.castShadows = false;
    c.texture = UseTexture(_blobMaterial.texture, "material", _blobMaterial.name);
    const Bounds b = Bounds::Transformed({_blobMesh.boundsMin, _blobMesh.boundsMax}, c.model);
    // Tested only now because a caster in view may throw its disc outside it, and the reverse.
    if (settings.cullToView && !_viewFrustum.Intersects(b)) continue;
    pass.decals.push_back(c);
  }
}

void Renderer::SortTransparent(ScenePass& pass) {
  // Farthest first, so nearer surfaces blend over those behind them. Stable, so draws at equal
  // depth keep the order they were added in and do not swap between frames.
  std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                   [](const DrawCommand& a, const DrawCommand& b) { return a.viewDepth > b.viewDepth; });
}

// Draws each listed mesh, material and texture once, through the same paths as real frames, so
// that the back end makes its GPU objects now and not during play. It borrows _pass and _uiPass,
// so it must not run while a frame is being built.
void Renderer::WarmUp(const RenderWarmUp& set) {
  if (!_backend) return;
  for (const auto& [kind, name] : set.textures) UseTexture(name, kind, name);
  // The pass will hold pointers to these locals, which is why it is cleared before the function
  // returns.
  const Mesh quad = WarmUpQuad(false), skinnedQuad = WarmUpQuad(true);
  ScenePass& pass = _pass;
  pass.Clear();
  pass.view = glm::lookAtLH(Vec3(0, 0, -10), Vec3(0), Vec3(0, 1, 0));
  pass.projection = glm::perspectiveLH_NO(glm::radians(60.0f), 0.5625f, 0.3f, 100.0f);
  pass.cameraPosition = Vec3(0, 0, -10);
  pass.clearColorBuffer = true;
  pass.lit = !settings.flat;
  pass.vertexLighting = settings.vertexLighting;
  pass.viewId = ~std::uint64_t{0};  // no camera's: its shadow map is never reused for one
  pass.hasLight = true;
  pass.light.direction = math::Normalized(Vec3(0.3f, -0.8f, 0.5f));
  pass.light.shadowMapSize = std::clamp(settings.shadowMapSize, 64, 4096);
  pass.light.shadowViewProjection = glm::orthoLH_NO(-5.0f, 5.0f, -5.0f, 5.0f, -20.0f, 20.0f) *
                                    glm::lookAtLH(Vec3(0), pass.light.direction, Vec3(0, 1, 0));
  // Everything tiny, in the middle of the view, casting: each mesh once, each material on a quad
  // of each kind, the blob disc, and a quad of dynamic vertices for each material.
  const Mat4 tiny = glm::scale(Mat4(1.0f), Vec3(0.01f));
  auto add = [&](const Mesh& mesh, const Material& material) {
    DrawCommand c;
    c.mesh = &mesh;
    c.material = &material;
    c.model = tiny;
    c.texture = UseTexture(material.texture, "material", material.name);
    if (mesh.skinned()) {
      c.boneFirst = static_cast<std::uint32_t>(pass.bones.size());
      c.boneCount = static_cast<std::uint32_t>(std::min<std::size_t>(mesh.bindPoses.size(), DrawContext::kMaxBones));
      // Each bone gets the tiny matrix, so the skinned mesh shrinks as a whole; the model is then
      // the identity because the scale is already in the bones.
      pass.bones.insert(pass.bones.end(), c.boneCount, tiny);
      c.model = Mat4(1.0f);
    }
    (IsTransparent(material) ? pass.transparent : pass.opaque).push_back(c);
  };
  for (const Mesh* mesh : set.meshes) {
    if (!mesh) continue;
    // The default material is enough here, since the aim is to upload the mesh; the listed
    // materials get their own quads below.
    if (!mesh->indices.empty()) add(*mesh, _defaultMaterial);
    for (const MeshLod& lod : mesh->lods)
      if (lod.mesh && !lod.mesh->indices.empty()) add(*lod.mesh, _defaultMaterial);
  }
  std::vector<const Material*> materials = set.materials;
  // The built-in materials join a copy of the list, so the caller's set is left unchanged.
  materials.insert(materials.end(), {&_defaultMaterial, &_lineMaterial, &_blobMaterial});
  for (const Material* material : materials) {
    if (!material) continue;
    add(quad, *material);
    add(skinnedQuad, *material);
    DrawCommand c;
    c.material = material;
    c.texture = UseTexture(material->texture, "material", material->name);
    c.dynamicFirst = static_cast<std::uint32_t>(pass.dynamicIndices.size());
    const auto base = static_cast<std::uint32_t>(pass.dynamicVertices.size());
    for (Vec3 p : {Vec3(-0.01f, -0.01f, 0), Vec3(0.01f, -0.01f, 0), Vec3(0.01f, 0.01f, 0), Vec3(-0.01f, 0.01f, 0)})
      pass.dynamicVertices.push_back({p});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) pass.dynamicIndices.push_back(base + i);
    c.dynamicCount = 6;
    c.castShadows = false;
    (IsTransparent(*material) ? pass.transparent : pass.opaque).push_back(c);
  }
  DrawCommand blob;
  blob.mesh = &_blobMesh;
  blob.material = &_blobMaterial;
  blob.model = tiny;
  blob.texture = UseTexture(_blobMaterial.texture, "material", _blobMaterial.name);
  pass.decals.push_back(blob);
  // Drawn with the shadow map and without, where frames are drawn: the screen and a target of
  // the scaled scene's kind (a render scale below 1).
  const int w = static_cast<int>(_screenSize.x), h = static_cast<int>(_screenSize.y);
  // Half the screen size is enough, as the kind of target matters here and not its size.
  const std::uint32_t scaled = set.scaledScene ? _backend->CreateTarget(std::max(w / 2, 1), std::max(h / 2, 1)) : 0;
  // The flag tells a failed or unwanted target, whose handle is 0, from the screen, whose handle
  // is also 0.
  const std::pair<std::uint32_t, bool> targets[] = {{0, true}, {scaled, scaled != 0}};
  for (bool shadows : {true, false})
    for (const auto& [target, made] : targets) {
      if (!made || (shadows ? !set.shadowMap : !set.withoutShadowMap)) continue;
      // In flat mode both rounds draw without shadows, as real frames do.
      pass.light.shadows = shadows && pass.lit;
      pass.target = target;
      pass.width = target ? std::max(w / 2, 1) : w;
      pass.height = target ? std::max(h / 2, 1) : h;
      _backend->DrawScene(pass);
    }
  if (scaled) {
    _backend->BlitToScreen(scaled, std::max(w / 2, 1), std::max(h / 2, 1), w, h);
    _backend->DestroyTarget(scaled);
  }
  _uiPass.Clear();
  _uiPass.width = w;
  _uiPass.height = h;
  // A white quad guarantees at least one batch, so the UI path is exercised even with no textures
  // or overlays.
  _uiPass.AddQuad({0, 0}, {1, 1}, {0, 0}, {1, 1}, Rgba{1, 1, 1, 1}, 0);
  for (const auto& [kind, name] : set.textures)
    if (const std::uint32_t id = textureId(name)) _uiPass.AddQuad({0, 0}, {1, 1}, {0, 0}, {1, 1}, Rgba{1, 1, 1, 1}, id);
  // The UI as it stands (the first text bakes the font's atlas).
  for (OverlaySource* o : _overlays) o->CollectOverlay(_uiPass);
  _backend->DrawUi(_uiPass);
  // The picture is thrown away: the first frame clears the screen anyway.
  _backend->Clear(0, w, h, Rgba{0, 0, 0, 1});
  // Waits here so that the cost of this work does not fall into the first frame.
  _backend->Finish();
  pass.Clear();
  // Keeps the warm-up's draw calls out of the first frame's count.
  _drawCallsAtFrameStart = _backend->drawCallCount();
}

void Renderer::ReadScreen(RgbImage& out) {
  const int w = static_cast<int>(_screenSize.x), h = static_cast<int>(_screenSize.y);
  out.Resize(w, h);
  // Without a back end the picture keeps what Resize left, at the size of the screen.
  if (_backend) _backend->ReadPixels(0, w, h, 0, 0, w, h, out);
}

void Renderer::AddTexture(const std::string& name, int width, int height, const std::uint8_t* pixels, bool smooth,
                          TextureChannels channels) {
  if (width <= 0 || height <= 0 || !pixels) {
    Log::Error(fmt::format("Texture \"{}\": empty image", name));
    return;
  }
  // A name that failed to load before becomes usable again once a picture is given for it.
  _failedTextures.erase(name);
  NamedTexture& t = _textures[name];
  // Replacing a picture changes its id, so ids should be looked up for each pass and not kept.
  if (t.id && _backend) _backend->DestroyTexture(t.id);
  t.width = width;
  t.height = height;
  t.smooth = smooth;
  t.channels = channels;
  t.fromFile = false;
  if (_backend) {
    t.id = _backend->CreateTexture(width, height, pixels, smooth, channels);
    std::vector<std::uint8_t>().swap(t.pixels);
  } else {
    t.id = 0;
    const std::size_t bytes = channels == TextureChannels::GreyAlpha ? 2 : 4;
    // Copied because the caller's pixels need not outlast the call. A 64 x 64 picture takes 16384
    // bytes as Rgba and 8192 as GreyAlpha; the cast comes first so the product is not computed in
    // int.
    t.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * bytes);
  }
}

// Only looks up and does not load: 0 for an unknown name, and also for a picture still waiting for
// a back end.
std::uint32_t Renderer::textureId(const std::string& name) const {
  if (name.empty()) return 0;
  auto it = _textures.find(name);
  return it == _textures.end() ? 0 : it->second.id;
}

std::filesystem::path Renderer::textureFolder() const { return _textureFolder; }

std::uint32_t Renderer::UseTexture(const std::string& name, std::string_view userKind, std::string_view userName) {
  if (name.empty()) return 0;
  // Headless, the id found may be 0, but the entry still prevents a second read of the file.
  if (auto it = _textures.find(name); it != _textures.end()) return it->second.id;
  // A failed name is remembered, so a missing file is tried and logged once and not for each draw
  // of each frame.
  if (_failedTextures.count(name)) return 0;
  const std::filesystem::path folder = textureFolder();
  RgbaImage image;
  std::string why;
  if (folder.empty() || !ReadImageRgba((folder / name).string(), image, why)) {
    if (folder.empty()) why = "no texture folder was given to the renderer";
    _failedTextures.insert(name);
    Log::Error(fmt::format("Texture {} of {} \"{}\": {}; drawing its plain colour",
                           (folder.filename() / name).generic_string(), userKind, userName, why));
    return 0;
  }
  AddTexture(name, image.width, image.height, image.pixels.data(), true);
  // Set after AddTexture, which marks the picture as made in code. With the flag, AttachBackend
  // can forget the texture quietly, since the file can be read again.
  _textures[name].fromFile = true;
  return textureId(name);
}

}  // namespace game
