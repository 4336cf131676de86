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

template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  if (auto it = std::find(list.begin(), list.end(), item); it != list.end()) list.erase(it);
}

template <class T>
void AddTo(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

float ViewDepth(const Mat4& view, Vec3 world) { return (view * Vec4(world, 1.0f)).z; }

Vec3 BoundsCenter(const Mesh& mesh) { return (mesh.boundsMin + mesh.boundsMax) * 0.5f; }

bool IsTransparent(const Material& m) { return m.blend != BlendMode::Opaque; }

}  // namespace

void UiPass::AddQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Rgba& color, std::uint32_t texture) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({{min.x, min.y}, {uvMin.x, uvMin.y}, color});
  vertices.push_back({{max.x, min.y}, {uvMax.x, uvMin.y}, color});
  vertices.push_back({{max.x, max.y}, {uvMax.x, uvMax.y}, color});
  vertices.push_back({{min.x, max.y}, {uvMin.x, uvMax.y}, color});
  const auto first = static_cast<std::uint32_t>(indices.size());
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  if (!batches.empty() && batches.back().texture == texture && batches.back().first + batches.back().count == first)
    batches.back().count += 6;
  else
    batches.push_back({texture, first, 6});
}

// The DrawContext that sources write into: appends to the pass being built.
class Renderer::Context final : public DrawContext {
 public:
  Context(Renderer& r, ScenePass& pass, const CameraView& view) : _r(r), _pass(pass), _view(view) {}
  const CameraView& camera() const override { return _view; }

  void DrawMesh(const Mesh& mesh, const Material& material, const Mat4& model) override {
    DrawCommand c;
    c.mesh = &mesh;
    c.material = &material;
    c.model = model;
    c.castShadows = material.castShadows;
    c.viewDepth = ViewDepth(_view.view, Vec3(model * Vec4(BoundsCenter(mesh), 1.0f)));
    Push(c);
  }

  void DrawSkinnedMesh(const Mesh& mesh, const Material& material, std::span<const Mat4> bones) override {
    if (bones.empty()) return DrawMesh(mesh, material, Mat4(1.0f));
    const std::size_t n = std::min<std::size_t>(bones.size(), kMaxBones);
    DrawCommand c;
    c.mesh = &mesh;
    c.material = &material;
    c.boneFirst = static_cast<std::uint32_t>(_pass.bones.size());
    c.boneCount = static_cast<std::uint32_t>(n);
    _pass.bones.insert(_pass.bones.end(), bones.begin(), bones.begin() + static_cast<std::ptrdiff_t>(n));
    c.castShadows = material.castShadows;
    c.viewDepth = ViewDepth(_view.view, Vec3(bones[0] * Vec4(BoundsCenter(mesh), 1.0f)));
    Push(c);
  }

  void DrawBillboards(std::span<const Billboard> quads, const Material& material) override {
    if (quads.empty()) return;
    DrawCommand c;
    c.material = &material;
    c.castShadows = false;
    c.dynamicFirst = static_cast<std::uint32_t>(_pass.dynamicIndices.size());
    Vec3 sum(0);
    for (const Billboard& q : quads) {
      const float rad = glm::radians(q.rotationDegrees);
      const float cs = std::cos(rad), sn = std::sin(rad);
      const Vec3 right = (_view.right * cs + _view.up * sn) * (q.size.x * 0.5f);
      const Vec3 up = (_view.up * cs - _view.right * sn) * (q.size.y * 0.5f);
      const auto base = static_cast<std::uint32_t>(_pass.dynamicVertices.size());
      _pass.dynamicVertices.push_back({q.center - right - up, {q.uvMin.x, q.uvMax.y}, q.color});
      _pass.dynamicVertices.push_back({q.center + right - up, {q.uvMax.x, q.uvMax.y}, q.color});
      _pass.dynamicVertices.push_back({q.center + right + up, {q.uvMax.x, q.uvMin.y}, q.color});
      _pass.dynamicVertices.push_back({q.center - right + up, {q.uvMin.x, q.uvMin.y}, q.color});
      for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) _pass.dynamicIndices.push_back(base + i);
      sum += q.center;
    }
    c.dynamicCount = static_cast<std::uint32_t>(_pass.dynamicIndices.size()) - c.dynamicFirst;
    c.viewDepth = ViewDepth(_view.view, sum / static_cast<float>(quads.size()));
    Push(c);
  }

  void Push(DrawCommand& c) {
    c.texture = _r.UseTexture(c.material->texture, "material", c.material->name);
    (IsTransparent(*c.material) ? _pass.transparent : _pass.opaque).push_back(c);
  }

 private:
  Renderer& _r;
  ScenePass& _pass;
  const CameraView& _view;
};

Renderer::Renderer(World& world) : _world(world) {
  _defaultMaterial.name = "Default";
  _lineMaterial.name = "Default-Line";
  _lineMaterial.kind = MaterialKind::Unlit;
  _lineMaterial.blend = BlendMode::Alpha;
  _lineMaterial.castShadows = false;
  _lineMaterial.doubleSided = true;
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
  for (auto& [name, t] : _textures) t.id = _backend->CreateTexture(t.width, t.height, t.rgba.data(), t.smooth);
  _drawCallsAtFrameStart = _backend->drawCallCount();
}

void Renderer::SetScreenSize(int width, int height) { _screenSize = Vec2(std::max(width, 1), std::max(height, 1)); }

Vec2 Renderer::sceneSize() const {
  const float scale = std::clamp(settings.renderScale, kMinRenderScale, 1.0f);
  return glm::max(glm::round(_screenSize * scale), Vec2(1));
}

// The target of the screen cameras: 0 (the screen) at full scale, else an off-screen target of the
// scene's size, made again when the size changes.
std::uint32_t Renderer::SceneTarget() {
  const Vec2 size = sceneSize();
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

void Renderer::Register(Camera& c) { AddTo(_cameras, &c); }
void Renderer::Unregister(Camera& c) { RemoveFrom(_cameras, &c); }
void Renderer::Register(MeshRenderer& r) { AddTo(_meshRenderers, &r); }
void Renderer::Unregister(MeshRenderer& r) { RemoveFrom(_meshRenderers, &r); }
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
    if (c->CompareTag(kMainCamera)) return c;
    if (!lowest || c->depth < lowest->depth) lowest = c;
  }
  return lowest;
}

void Renderer::RenderFrame() {
  if (!_backend) return;
  const auto start = std::chrono::steady_clock::now();
  _drawOrder.assign(_cameras.begin(), _cameras.end());
  std::stable_sort(_drawOrder.begin(), _drawOrder.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  bool screenDrawn = false;
  _inFrame = true;
  for (Camera* c : _drawOrder) {
    if (!c->isActiveAndEnabled()) continue;
    RenderCamera(*c);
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
  for (OverlaySource* o : _overlays) o->CollectOverlay(_uiPass);
  if (!_uiPass.batches.empty()) _backend->DrawUi(_uiPass);
  const std::uint64_t now = _backend->drawCallCount();
  _lastFrameDrawCalls = static_cast<int>(now - _drawCallsAtFrameStart);
  _drawCallsAtFrameStart = now;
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
  pass.viewId = static_cast<std::uint64_t>(static_cast<std::uint32_t>(camera.GetInstanceID()));

  CameraView view;
  view.view = pass.view;
  view.projection = pass.projection;
  view.position = pass.cameraPosition;
  view.right = camera.transform().right();
  view.up = camera.transform().up();
  view.forward = camera.transform().forward();
  view.cullingMask = camera.cullingMask.bits();

  CollectMeshes(pass, view);
  CollectLines(pass, view);
  Context context(*this, pass, view);
  for (DrawSource* s : _sources) s->CollectDraws(context);
  ChooseLight(pass);
  if (pass.lit && pass.hasLight && pass.light.shadows && settings.shadows) FitShadow(pass, view);
  SortTransparent(pass);
  return pass;
}

void Renderer::CollectMeshes(ScenePass& pass, const CameraView& view) {
  Context context(*this, pass, view);
  for (MeshRenderer* r : _meshRenderers) {
    if (!r->isActiveAndEnabled() || !context.Sees(r->gameObject().layer())) continue;
    const MeshFilter* filter = r->gameObject().GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->sharedMesh.get() : nullptr;
    if (!mesh || mesh->indices.empty()) continue;
    const Material* material = r->drawnMaterial();
    if (!material) material = &_defaultMaterial;
    DrawCommand c;
    c.mesh = mesh;
    c.material = material;
    c.model = r->transform().localToWorldMatrix();
    c.castShadows = r->castShadows && material->castShadows;
    c.viewDepth = ViewDepth(view.view, Vec3(c.model * Vec4(BoundsCenter(*mesh), 1.0f)));
    context.Push(c);
  }
}

void Renderer::CollectLines(ScenePass& pass, const CameraView& view) {
  for (LineRenderer* line : _lines) {
    const std::size_t n = line->positions.size();
    if (!line->isActiveAndEnabled() || n < 2 || !((view.cullingMask >> line->gameObject().layer()) & 1u)) continue;
    const Mat4 toWorld = line->useWorldSpace ? Mat4(1.0f) : line->transform().localToWorldMatrix();
    auto point = [&](std::size_t i) { return Vec3(toWorld * Vec4(line->positions[i], 1.0f)); };
    float total = 0;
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
      const float t = total > 0 ? along / total : 0;
      Vec3 tangent = math::Normalized(point(std::min(i + 1, n - 1)) - point(i > 0 ? i - 1 : 0));
      Vec3 side = math::Normalized(glm::cross(tangent, view.position - p));
      if (side == Vec3(0)) side = view.up;
      side *= math::Lerp(line->startWidth, line->endWidth, t) * 0.5f;
      const Rgba color = math::Lerp(line->startColor, line->endColor, t);
      const auto base = static_cast<std::uint32_t>(pass.dynamicVertices.size());
      pass.dynamicVertices.push_back({p - side, {t, 1}, color});
      pass.dynamicVertices.push_back({p + side, {t, 0}, color});
      if (i > 0)
        for (std::uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) pass.dynamicIndices.push_back(base - 2 + k);
      sum += p;
    }
    c.dynamicCount = static_cast<std::uint32_t>(pass.dynamicIndices.size()) - c.dynamicFirst;
    c.viewDepth = ViewDepth(view.view, sum / static_cast<float>(n));
    c.texture = UseTexture(c.material->texture, "material", c.material->name);
    (IsTransparent(*c.material) ? pass.transparent : pass.opaque).push_back(c);
  }
}

void Renderer::ChooseLight(ScenePass& pass) {
  for (Light* l : _lights) {
    if (!l->isActiveAndEnabled()) continue;
    pass.hasLight = true;
    pass.light.direction = math::Normalized(l->transform().forward());
    pass.light.color = l->color;
    pass.light.intensity = l->intensity;
    pass.light.shadows = l->shadows && settings.shadows;  // off in the settings: no shadow pass either
    pass.light.shadowStrength = std::clamp(l->shadowStrength, 0.0f, 1.0f);
    pass.light.shadowMapSize = std::clamp(settings.shadowMapSize, 64, 4096);
    pass.ambient = l->ambientColor;
    return;
  }
}

// Fits the light's view to the receivers the camera sees, and leaves out of the shadow pass the
// casters that cannot darken any of it.
void Renderer::FitShadow(ScenePass& pass, const CameraView& view) {
  auto worldBounds = [&pass](const DrawCommand& c) {
    const Mat4& model = c.boneCount ? pass.bones[c.boneFirst] : c.model;
    return Bounds::Transformed({c.mesh->boundsMin, c.mesh->boundsMax}, model);
  };
  Bounds receivers;
  _casterBounds.clear();
  for (const auto* list : {&pass.opaque, &pass.transparent})
    for (const DrawCommand& c : *list) {
      if (!c.mesh) continue;
      const Bounds b = worldBounds(c);
      if (c.material->kind == MaterialKind::Lit) receivers.Add(b);
      if (c.castShadows) _casterBounds.push_back(b);
    }
  const ShadowFit fit = FitShadowToView(view.projection * view.view, settings.shadowDistance, pass.light.direction,
                                        receivers, _casterBounds, pass.light.shadowMapSize);
  if (!fit.ok) {
    pass.light.shadows = false;
    return;
  }
  pass.light.shadowViewProjection = fit.viewProjection;
  int covered = 0;
  for (DrawCommand& c : pass.opaque)
    if (c.mesh && c.castShadows) covered += (c.castShadows = CasterCovered(fit, worldBounds(c)));
  if (covered == 0) pass.light.shadows = false;
}

void Renderer::SortTransparent(ScenePass& pass) {
  std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                   [](const DrawCommand& a, const DrawCommand& b) { return a.viewDepth > b.viewDepth; });
}

void Renderer::ReadScreen(RgbImage& out) {
  const int w = static_cast<int>(_screenSize.x), h = static_cast<int>(_screenSize.y);
  out.Resize(w, h);
  if (_backend) _backend->ReadPixels(0, w, h, 0, 0, w, h, out);
}

void Renderer::AddTexture(const std::string& name, int width, int height, const std::uint8_t* rgba, bool smooth) {
  if (width <= 0 || height <= 0 || !rgba) {
    Log::Error(fmt::format("Texture \"{}\": empty image", name));
    return;
  }
  _failedTextures.erase(name);
  NamedTexture& t = _textures[name];
  if (t.id && _backend) _backend->DestroyTexture(t.id);
  t.width = width;
  t.height = height;
  t.smooth = smooth;
  t.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  t.id = _backend ? _backend->CreateTexture(width, height, t.rgba.data(), smooth) : 0;
}

std::uint32_t Renderer::textureId(const std::string& name) const {
  if (name.empty()) return 0;
  auto it = _textures.find(name);
  return it == _textures.end() ? 0 : it->second.id;
}

std::filesystem::path Renderer::textureFolder() const { return _textureFolder; }

std::uint32_t Renderer::UseTexture(const std::string& name, std::string_view userKind, std::string_view userName) {
  if (name.empty()) return 0;
  if (auto it = _textures.find(name); it != _textures.end()) return it->second.id;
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
  return textureId(name);
}

}  // namespace game
