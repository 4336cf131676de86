// The GLES 3.0 back end: programs, mesh buffers, the shadow map, off-screen targets and textures.
// Sections: programs | meshes | targets and textures | scene pass | UI pass | read-back.

#include "platform/render/gl/gl_backend.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/draw_source.h"
#include "platform/render/gl/driver_allocations.h"
#include "platform/render/gl/gl_shaders.h"

namespace game {
namespace {

// ------------------------------------------------------------------------------------------ programs

struct Program {
  GLuint id = 0;
  GLint viewProjection = -1, shadowMatrix = -1, instances = -1, instanceBase = -1, texture = -1, color = -1;
  GLint lightDirection = -1, lightColor = -1, ambient = -1, rim = -1, rimPower = -1, cameraPosition = -1;
  GLint shadowStrength = -1, shadowMap = -1, screen = -1;
  std::uint64_t passSerial = 0;  // the pass whose shared uniforms are set
};

// Texture units of the mesh programs.
constexpr GLint kTextureUnit = 0, kShadowUnit = 1, kInstanceUnit = 2;

GLuint Compile(GLenum kind, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader compile failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool Link(Program& p, const char* vertex, const char* fragment, const std::string& defines, std::string& error) {
  const std::string head = "#version 300 es\n" + defines;
  GLuint vs = Compile(GL_VERTEX_SHADER, head + vertex, error);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, head + fragment, error) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    error = std::string("program link failed: ") + log;
    glDeleteProgram(p.id);
    p.id = 0;
    return false;
  }
  auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.viewProjection = u("uViewProjection");
  p.shadowMatrix = u("uShadowMatrix");
  p.instances = u("uInstances");
  p.instanceBase = u("uInstanceBase");
  p.texture = u("uTexture");
  p.color = u("uColor");
  p.lightDirection = u("uLightDirection");
  p.lightColor = u("uLightColor");
  p.ambient = u("uAmbient");
  p.rim = u("uRim");
  p.rimPower = u("uRimPower");
  p.cameraPosition = u("uCameraPosition");
  p.shadowStrength = u("uShadowStrength");
  p.shadowMap = u("uShadowMap");
  p.screen = u("uScreen");
  glUseProgram(p.id);
  if (p.texture >= 0) glUniform1i(p.texture, kTextureUnit);
  if (p.shadowMap >= 0) glUniform1i(p.shadowMap, kShadowUnit);
  if (p.instances >= 0) glUniform1i(p.instances, kInstanceUnit);
  return true;
}

// What a mesh program is built with: one bit per define of kMeshVertex / kMeshFragment.
enum Variant : std::uint32_t {
  kSkinned = 1,
  kLit = 2,
  kVertexLight = 4,
  kShadowMap = 8,
  kRim = 16,
  kTextured = 32,
  kDepthOnly = 64,
};

std::string Defines(std::uint32_t variant) {
  std::string d;
  if (variant & kSkinned) d += "#define SKINNED\n";
  if (variant & kLit) d += "#define LIT\n";
  if (variant & kVertexLight) d += "#define VERTEX_LIGHT\n";
  if (variant & kShadowMap) d += "#define SHADOWS\n";
  if (variant & kRim) d += "#define RIM\n";
  if (variant & kTextured) d += "#define TEXTURED\n";
  if (variant & kDepthOnly) d += "#define DEPTH_ONLY\n";
  return d;
}

// ------------------------------------------------------------------------------------------ meshes

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  std::uint32_t version = 0;
  std::size_t vertexCount = 0;
};

void MeshLayout() {
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, color)));
  glEnableVertexAttribArray(4);
  glVertexAttribIPointer(4, 4, GL_UNSIGNED_BYTE, stride, at(offsetof(MeshVertex, bones)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, weights)));
}

// A vertex array with one growing vertex buffer and index buffer, refilled every pass.
struct DynamicBuffer {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::size_t vboBytes = 0, iboBytes = 0;
  std::uint64_t* grown = nullptr;  // counts each new storage
  void Upload(const void* vertices, std::size_t vertexBytes, const std::uint32_t* indices, std::size_t indexBytes) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (vertexBytes > vboBytes) {
      if (grown) ++*grown;
      vboBytes = std::max(vertexBytes, vboBytes * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    if (indexBytes > iboBytes) {
      if (grown) ++*grown;
      iboBytes = std::max(indexBytes, iboBytes * 2);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), indices);
  }
};

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
};

// The per-instance data of a pass (model and normal matrices, colours, bone matrices) as texels of
// a float texture the vertex shader reads. Passes take the textures of a small ring in turn, so
// refilling one never waits for the GPU to finish a pass that still reads an earlier fill.
struct InstanceTexture {
  static constexpr int kWidth = 1024;  // texels a row; kMeshVertex addresses them so
  GLuint texture = 0;
  int rows = 0;
};

// One draw of a run of instances that share a mesh and a material's look (its colour may differ:
// it is per instance). Instances [base, base + count) lie in the instance data in this order:
// casters outside the view, casters in view, then the rest in view, so that both the shadow pass
// ([base, base + casters)) and the lit pass ([base + litFirst, base + count)) draw one range.
// How a material looks apart from its colour, which each instance carries: commands whose
// materials are equal in this draw in one batch.
using Look = std::tuple<std::uint32_t, MaterialKind, BlendMode, bool, float, float, float, float, float>;
Look LookOf(const DrawCommand& c) {
  const Material& m = *c.material;
  return {c.texture,    m.kind,       m.blend,      m.doubleSided, m.rimColor.r,
          m.rimColor.g, m.rimColor.b, m.rimColor.a, m.rimPower};
}

// The order of opaque commands: by program, mesh and look, then casters outside the view first.
struct SortKey {
  std::uint32_t variant = 0;
  std::uint64_t mesh = 0;
  Look look;
  int segment = 0;
};

struct Batch {
  const DrawCommand* command = nullptr;  // its mesh, material and texture stand for all
  std::uint32_t variant = 0;
  std::uint32_t base = 0, count = 0, casters = 0, litFirst = 0;
};

enum ProgramIndex { kDynamic, kUi, kStretch, kProgramCount };

class GlBackend final : public RenderBackend {
 public:
  bool Init(std::string& error);
  ~GlBackend() override;

  std::uint32_t CreateTexture(int width, int height, const std::uint8_t* pixels, bool smooth,
                              TextureChannels channels) override;
  void DestroyTexture(std::uint32_t texture) override;
  std::uint32_t CreateTarget(int width, int height) override;
  void DestroyTarget(std::uint32_t target) override;
  void DrawScene(const ScenePass& pass) override;
  void DrawUi(const UiPass& pass) override;
  void Clear(std::uint32_t target, int width, int height, const Rgba& color) override;
  void BlitToScreen(std::uint32_t source, int sourceWidth, int sourceHeight, int screenWidth,
                    int screenHeight) override;
  void ReadPixels(std::uint32_t target, int targetWidth, int targetHeight, int x, int y, int w, int h,
                  RgbImage& out) override;
  void Finish() override { glFinish(); }
  void EndFrame() override { glFlush(); }
  std::uint64_t drawCallCount() const override { return _drawCalls; }
  std::uint64_t resourcesMade() const override { return _resourcesMade; }
  const char* description() const override { return _description.c_str(); }

 private:
  GpuMesh* Upload(const Mesh& mesh);
  void BindTarget(std::uint32_t target, int width, int height);
  Program* MeshProgram(std::uint32_t variant);
  std::uint32_t VariantOf(const ScenePass& pass, const DrawCommand& c, bool shadowed) const;
  void BuildBatches(const ScenePass& pass, bool shadowed);
  void AddInstance(const ScenePass& pass, const DrawCommand& c);
  void AddRuns(const ScenePass& pass, const std::vector<DrawCommand>& commands, std::vector<Batch>& out, bool shadowed);
  void UploadInstances();
  int ShadowPass(const ScenePass& pass);
  void DrawBatches(const ScenePass& pass, const std::vector<Batch>& batches, bool blended);
  void DrawDynamic(const ScenePass& pass, const DrawCommand& c);
  void SetPassUniforms(Program& p, const ScenePass& pass);
  void DrawInstances(const Program& p, const Batch& b, std::uint32_t first, std::uint32_t count);
  void EvictUnused();
  void BuildShadowKey(const ScenePass& pass);
  bool ShadowKeyHolds(int map) const;

  Program _programs[kProgramCount];
  std::unordered_map<std::uint32_t, Program> _meshPrograms;  // by Variant bits, built on first use
  std::unordered_map<std::uint64_t, GpuMesh> _meshes;        // by Mesh::id(), never by address
  std::vector<std::uint64_t> _retired;                       // meshes gone, reused
  std::unordered_map<std::uint32_t, Target> _targets;
  std::uint32_t _nextTarget = 1;
  DynamicBuffer _dynamic, _ui;
  GLuint _emptyVao = 0;
  GLuint _white = 0;

  // Instance data of the pass being drawn, and its batches.
  static constexpr int kInstanceRing = 4;
  InstanceTexture _instanceRing[kInstanceRing];
  int _instanceNext = 0;
  std::vector<Vec4> _texels;
  std::vector<SortKey> _keys;         // of pass.opaque
  std::vector<std::uint32_t> _order;  // indices into pass.opaque, sorted into batches
  std::vector<Batch> _opaque, _decals, _transparent;
  std::uint32_t _instanceCount = 0;
  GLuint _passInstances = 0;  // the ring's texture that holds this pass's instances

  // Two shadow maps: while one is drawn, the lit pass reads the other, which an earlier frame
  // finished, so it never waits for this frame's shadow pass. Each keeps what it was drawn from.
  struct ShadowMap {
    GLuint fbo = 0, texture = 0;
    bool valid = false;
    Mat4 viewProjection{1.0f};
    std::vector<float> key;
  };
  ShadowMap _shadowMaps[2];
  int _shadowLatest = 0;          // the map drawn last
  std::uint64_t _shadowView = 0;  // the camera both maps were drawn for
  int _shadowSize = 0;
  bool _shadowReady = false;
  std::vector<float> _shadowKeyScratch;  // the key of the pass being drawn
  std::vector<float> _shadowSlack;       // per value of the key: how far it may drift unseen
  Mat4 _sampledShadowMatrix{1.0f};       // the matrix of the map the lit pass reads

  std::uint64_t _passSerial = 0;
  std::uint64_t _drawCalls = 0;
  std::uint64_t _resourcesMade = 0;
  std::string _description;
};

bool GlBackend::Init(std::string& error) {
  gl::DriverAllocations driver;  // the shader compiler's caches
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  _description = std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
  struct Spec {
    ProgramIndex index;
    const char* vertex;
    const char* fragment;
  };
  const Spec specs[] = {
      {kDynamic, gl::kDynamicVertex, gl::kDynamicFragment},
      {kUi, gl::kUiVertex, gl::kUiFragment},
      {kStretch, gl::kStretchVertex, gl::kStretchFragment},
  };
  for (const Spec& s : specs)
    if (!Link(_programs[s.index], s.vertex, s.fragment, "", error)) return false;
  // The everyday mesh program proves the mesh shaders build here; the other variants follow on
  // first use (or when the app warms them up while loading).
  if (!Link(_meshPrograms[kLit | kVertexLight], gl::kMeshVertex, gl::kMeshFragment, Defines(kLit | kVertexLight),
            error))
    return false;

  const std::uint8_t white[4] = {255, 255, 255, 255};
  _white = CreateTexture(1, 1, white, false, TextureChannels::Rgba);

  auto makeDynamic = [](DynamicBuffer& b, bool ui) {
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    // Room for a busy frame's lines, particles or UI from the start, so frames seldom grow them.
    b.vboBytes = b.iboBytes = 128 * 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vboBytes), nullptr, GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.iboBytes), nullptr, GL_DYNAMIC_DRAW);
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    if (ui) {
      const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, uv)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, color)));
    } else {
      const auto stride = static_cast<GLsizei>(sizeof(DynamicVertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(DynamicVertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(DynamicVertex, uv)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(DynamicVertex, color)));
    }
    glBindVertexArray(0);
  };
  makeDynamic(_dynamic, false);
  makeDynamic(_ui, true);
  _dynamic.grown = _ui.grown = &_resourcesMade;
  glGenVertexArrays(1, &_emptyVao);  // the stretch's triangle has no attributes
  for (InstanceTexture& t : _instanceRing) {
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Room for about a thousand instances (a crowded level's view) before it has to grow.
    t.rows = 8;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, InstanceTexture::kWidth, t.rows, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = fmt::format("GL error 0x{:x} while setting up the renderer", e);
    return false;
  }
  return true;
}

GlBackend::~GlBackend() {
  for (Program& p : _programs)
    if (p.id) glDeleteProgram(p.id);
  for (auto& [variant, p] : _meshPrograms)
    if (p.id) glDeleteProgram(p.id);
  for (auto& [mesh, m] : _meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [id, t] : _targets) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
  }
  for (DynamicBuffer* b : {&_dynamic, &_ui}) {
    glDeleteVertexArrays(1, &b->vao);
    glDeleteBuffers(1, &b->vbo);
    glDeleteBuffers(1, &b->ibo);
  }
  glDeleteVertexArrays(1, &_emptyVao);
  for (InstanceTexture& t : _instanceRing) glDeleteTextures(1, &t.texture);
  glDeleteTextures(1, &_white);
  for (ShadowMap& m : _shadowMaps) {
    if (m.fbo) glDeleteFramebuffers(1, &m.fbo);
    if (m.texture) glDeleteTextures(1, &m.texture);
  }
}

GpuMesh* GlBackend::Upload(const Mesh& mesh) {
  mesh.MarkOnGpu();
  GpuMesh& m = _meshes[mesh.id()];
  if (m.vao && m.version == mesh.version && m.vertexCount == mesh.vertices.size() &&
      m.indexCount == static_cast<GLsizei>(mesh.indices.size()))
    return &m;
  ++_resourcesMade;
  if (!m.vao) {
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
  }
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  MeshLayout();
  glBindVertexArray(0);
  m.version = mesh.version;
  m.vertexCount = mesh.vertices.size();
  m.indexCount = static_cast<GLsizei>(mesh.indices.size());
  return &m;
}

// Frees the buffers of meshes that are gone. A mesh that is only not drawn for a while (a level's
// mesh between two plays of it) keeps them: making them again would be GL work inside a frame.
void GlBackend::EvictUnused() {
  _retired.clear();
  MeshId::TakeRetired(_retired);
  for (const std::uint64_t id : _retired) {
    auto it = _meshes.find(id);
    if (it == _meshes.end()) continue;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    _meshes.erase(it);
  }
}

// ------------------------------------------------------------------------------- targets and textures

std::uint32_t GlBackend::CreateTexture(int width, int height, const std::uint8_t* pixels, bool smooth,
                                       TextureChannels channels) {
  ++_resourcesMade;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  if (channels == TextureChannels::GreyAlpha)
    // The unsized luminance-alpha format samples as (grey, grey, grey, alpha), in GLES 3 and WebGL 2
    // alike, so the shaders read it as they read RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, width, height, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

void GlBackend::DestroyTexture(std::uint32_t texture) {
  const GLuint t = texture;
  if (t && t != _white) glDeleteTextures(1, &t);
}

std::uint32_t GlBackend::CreateTarget(int width, int height) {
  ++_resourcesMade;
  Target t;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error(fmt::format("Render texture {}x{}: framebuffer incomplete (0x{:x})", width, height, status));
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
    return 0;
  }
  const std::uint32_t id = _nextTarget++;
  _targets[id] = t;
  return id;
}

void GlBackend::DestroyTarget(std::uint32_t target) {
  auto it = _targets.find(target);
  if (it == _targets.end()) return;
  glDeleteFramebuffers(1, &it->second.fbo);
  glDeleteTextures(1, &it->second.color);
  glDeleteRenderbuffers(1, &it->second.depth);
  _targets.erase(it);
}

void GlBackend::BindTarget(std::uint32_t target, int width, int height) {
  auto it = _targets.find(target);
  glBindFramebuffer(GL_FRAMEBUFFER, it == _targets.end() ? 0 : it->second.fbo);
  glViewport(0, 0, width, height);
}

void GlBackend::Clear(std::uint32_t target, int width, int height, const Rgba& c) {
  BindTarget(target, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlBackend::BlitToScreen(std::uint32_t source, int sourceWidth, int sourceHeight, int screenWidth,
                             int screenHeight) {
  auto it = _targets.find(source);
  if (it == _targets.end()) return;
  // One textured triangle rather than glBlitFramebuffer: an ordinary draw, which every driver and
  // WebGL run on their common path (on llvmpipe the two cost the same, measured). The target's
  // texture is exactly sourceWidth x sourceHeight, so texture coordinates 0..1 cover it.
  (void)sourceWidth, (void)sourceHeight;
  BindTarget(0, screenWidth, screenHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(_programs[kStretch].id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, it->second.color);
  glBindVertexArray(_emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glEnable(GL_DEPTH_TEST);
  ++_drawCalls;
}

// ------------------------------------------------------------------------------------------ scene pass

Program* GlBackend::MeshProgram(std::uint32_t variant) {
  auto [it, made] = _meshPrograms.try_emplace(variant);
  if (made) {
    ++_resourcesMade;
    gl::DriverAllocations driver;
    std::string error;
    if (!Link(it->second, gl::kMeshVertex, (variant & kDepthOnly) ? gl::kDepthFragment : gl::kMeshFragment,
              Defines(variant), error))
      Log::Error(fmt::format("Renderer: mesh program {:#x} failed ({}); its meshes are not drawn", variant, error));
  }
  return it->second.id ? &it->second : nullptr;
}

std::uint32_t GlBackend::VariantOf(const ScenePass& pass, const DrawCommand& c, bool shadowed) const {
  const Material& m = *c.material;
  std::uint32_t v = c.boneCount ? std::uint32_t{kSkinned} : 0u;
  if (c.texture) v |= kTextured;
  if (!pass.lit || m.kind != MaterialKind::Lit) return v;
  v |= kLit;
  if (pass.vertexLighting && !m.doubleSided) v |= kVertexLight;  // a vertex cannot tell its side
  if (shadowed) v |= kShadowMap;
  // Once a vertex the rim costs next to nothing and is always there (0 without one): a program
  // fewer to build, which is start-up time on a software rasteriser.
  if (m.rimColor.a > 0 && !(v & kVertexLight)) v |= kRim;
  return v;
}

void GlBackend::AddInstance(const ScenePass& pass, const DrawCommand& c) {
  const glm::mat3 normal = glm::inverseTranspose(glm::mat3(c.model));
  // Bone matrices follow all the instances; their place is known once the pass is counted.
  const std::uint32_t firstBone = c.boneCount ? c.boneFirst : 0;
  const auto boneTexel = static_cast<float>(
      std::size_t(pass.opaque.size() + pass.decals.size() + pass.transparent.size()) * 8 + firstBone * 4);
  for (int i = 0; i < 4; ++i) _texels.push_back(c.model[i]);
  _texels.emplace_back(normal[0], c.boneCount ? boneTexel : 0.0f);
  _texels.emplace_back(normal[1], 0.0f);
  _texels.emplace_back(normal[2], 0.0f);
  const Rgba& color = c.material->color;
  _texels.emplace_back(color.r * c.tint.r, color.g * c.tint.g, color.b * c.tint.b, color.a * c.tint.a);
  ++_instanceCount;
}

// Instance data and batches for the commands of a pass. Opaque commands are sorted into runs of
// one program, mesh and look; decals and transparent ones keep their order and merge only with
// their neighbour.
void GlBackend::BuildBatches(const ScenePass& pass, bool shadowed) {
  _texels.clear();
  _instanceCount = 0;
  _opaque.clear();
  _decals.clear();
  _transparent.clear();
  const std::vector<DrawCommand>& opaque = pass.opaque;
  _keys.clear();
  for (const DrawCommand& c : opaque) {
    // Lines and quads (no mesh) come first, one draw each.
    const int segment = !c.visible ? 0 : c.castShadows ? 1 : 2;
    _keys.push_back({c.mesh ? VariantOf(pass, c, shadowed) : 0u, c.mesh ? c.mesh->id() : 0, LookOf(c), segment});
  }
  _order.resize(opaque.size());
  for (std::uint32_t i = 0; i < _order.size(); ++i) _order[i] = i;
  std::sort(_order.begin(), _order.end(), [this](std::uint32_t a, std::uint32_t b) {
    const SortKey &ka = _keys[a], &kb = _keys[b];
    return std::tie(ka.variant, ka.mesh, ka.look, ka.segment) < std::tie(kb.variant, kb.mesh, kb.look, kb.segment);
  });
  // Every command gets its instance slot, those without a mesh too (left unused), so that the bone
  // texels start where AddInstance says.
  const SortKey* previous = nullptr;
  for (std::uint32_t i : _order) {
    const DrawCommand& c = opaque[i];
    const SortKey& k = _keys[i];
    const std::uint32_t slot = _instanceCount;
    AddInstance(pass, c);
    const bool joins =
        previous && c.mesh && previous->mesh == k.mesh && previous->variant == k.variant && previous->look == k.look;
    previous = &k;
    if (!joins) {
      Batch b;
      b.command = &c;
      b.variant = k.variant;
      b.base = slot;
      _opaque.push_back(b);
    }
    Batch& b = _opaque.back();
    ++b.count;
    if (c.castShadows && c.mesh) b.casters = b.count;
    if (!c.visible) b.litFirst = b.count;
  }
  AddRuns(pass, pass.decals, _decals, shadowed);
  AddRuns(pass, pass.transparent, _transparent, shadowed);
  for (const Mat4& bone : pass.bones)
    for (int i = 0; i < 4; ++i) _texels.push_back(bone[i]);
  UploadInstances();
}

void GlBackend::AddRuns(const ScenePass& pass, const std::vector<DrawCommand>& commands, std::vector<Batch>& out,
                        bool shadowed) {
  for (const DrawCommand& c : commands) {
    const std::uint32_t slot = _instanceCount;
    AddInstance(pass, c);
    const Batch* last = out.empty() ? nullptr : &out.back();
    const bool joins = last && c.mesh && last->command->mesh == c.mesh && last->base + last->count == slot &&
                       LookOf(*last->command) == LookOf(c) && last->variant == VariantOf(pass, c, shadowed);
    if (!joins) {
      Batch b;
      b.command = &c;
      b.variant = c.mesh ? VariantOf(pass, c, shadowed) : 0;
      b.base = slot;
      out.push_back(b);
    }
    ++out.back().count;
  }
}

void GlBackend::UploadInstances() {
  InstanceTexture& t = _instanceRing[_instanceNext];
  _instanceNext = (_instanceNext + 1) % kInstanceRing;
  _passInstances = t.texture;
  const int rows = static_cast<int>((_texels.size() + InstanceTexture::kWidth - 1) / InstanceTexture::kWidth);
  if (rows == 0) return;
  glActiveTexture(GL_TEXTURE0 + kInstanceUnit);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  _texels.resize(static_cast<std::size_t>(rows) * InstanceTexture::kWidth);
  if (rows > t.rows) {
    ++_resourcesMade;
    t.rows = std::max(rows, t.rows * 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, InstanceTexture::kWidth, t.rows, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, InstanceTexture::kWidth, rows, GL_RGBA, GL_FLOAT, _texels.data());
}

// Draws this pass's casters into a shadow map unless one already holds them; returns the map the
// lit pass reads: the one an earlier frame finished when this camera has one, else the new one.
int GlBackend::ShadowPass(const ScenePass& pass) {
  const int size = pass.light.shadowMapSize;
  if (!_shadowReady || _shadowSize != size) {
    _shadowReady = true;
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    _resourcesMade += 2;
    for (ShadowMap& m : _shadowMaps) {
      if (!m.texture) glGenTextures(1, &m.texture);
      glBindTexture(GL_TEXTURE_2D, m.texture);
      // 16 bits of depth: the map spans a few tens of units, so a step is under a millimetre, far
      // finer than the lookup's bias; half the memory of 24 (stored in 32) bits.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                   nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      if (!m.fbo) glGenFramebuffers(1, &m.fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.texture, 0);
      const GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
      _shadowReady = _shadowReady && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      m.valid = false;
    }
    if (!_shadowReady) Log::Error("Shadow map framebuffer incomplete; shadows are off");
    _shadowSize = size;
  }
  if (!_shadowReady) return -1;
  // A map holds the depth it was drawn from; the same casters from the same light give the same map.
  BuildShadowKey(pass);
  const bool sameView = _shadowView == pass.viewId && _shadowMaps[_shadowLatest].valid;
  if (sameView && ShadowKeyHolds(_shadowLatest)) return _shadowLatest;
  const int into = sameView ? 1 - _shadowLatest : _shadowLatest;
  ShadowMap& map = _shadowMaps[into];
  map.key.swap(_shadowKeyScratch);
  map.viewProjection = pass.light.shadowViewProjection;
  map.valid = true;
  if (!sameView) _shadowMaps[1 - into].valid = false;  // drawn for another camera
  glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  for (const Batch& b : _opaque) {
    if (b.casters == 0) continue;
    Program* p = MeshProgram(kDepthOnly | (b.variant & kSkinned));
    if (!p) continue;
    glUseProgram(p->id);
    glUniformMatrix4fv(p->viewProjection, 1, GL_FALSE, glm::value_ptr(pass.light.shadowViewProjection));
    DrawInstances(*p, b, 0, b.casters);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  const int sampled = sameView ? _shadowLatest : into;
  _shadowLatest = into;
  _shadowView = pass.viewId;
  return sampled;
}

// Everything the shadow map's depth depends on: the light's view-projection and, for each caster in
// drawing order, its mesh (buffer contents), model matrix and bones. Beside each value goes how far
// it may drift before the caster's shadow moves by a quarter of a texel: a caster that moves or
// turns slowly is redrawn only every few frames, once its drift adds up, and never further off.
void GlBackend::BuildShadowKey(const ScenePass& pass) {
  std::vector<float>& key = _shadowKeyScratch;
  std::vector<float>& slack = _shadowSlack;
  key.clear();
  slack.clear();
  auto put = [&](const Mat4& m, float tolerance) {
    key.insert(key.end(), glm::value_ptr(m), glm::value_ptr(m) + 16);
    slack.insert(slack.end(), 16, tolerance);
  };
  auto exact = [&](float v) {
    key.push_back(v);
    slack.push_back(0);
  };
  put(pass.light.shadowViewProjection, 0);
  // An orthographic light: the first row's length is 2 / (world width of the map).
  const Mat4& lightMatrix = pass.light.shadowViewProjection;
  const float rowLength = glm::length(Vec3(lightMatrix[0][0], lightMatrix[1][0], lightMatrix[2][0]));
  const float texelWorld = rowLength > 0 ? 2.0f / (rowLength * static_cast<float>(pass.light.shadowMapSize)) : 0;
  for (const Batch& b : _opaque)
    for (std::uint32_t i = 0; i < b.casters; ++i) {
      const DrawCommand& c = pass.opaque[_order[b.base + i]];
      const GpuMesh* m = Upload(*c.mesh);
      // The buffer names stand for the mesh: a new mesh gets new buffers; a changed one a new version.
      exact(static_cast<float>(m->vao));
      exact(static_cast<float>(m->version));
      exact(static_cast<float>(m->indexCount));
      exact(static_cast<float>(c.boneCount));
      // A matrix entry off by e moves a point of the mesh by at most e * (1 + 3 * reach).
      const float reach = std::max(glm::length(c.mesh->boundsMin), glm::length(c.mesh->boundsMax));
      const float tolerance = 0.25f * texelWorld / (1 + 3 * reach);
      if (c.boneCount)
        for (std::uint32_t k = 0; k < c.boneCount; ++k) put(pass.bones[c.boneFirst + k], tolerance);
      else
        put(c.model, tolerance);
    }
}

bool GlBackend::ShadowKeyHolds(int map) const {
  const std::vector<float>& held = _shadowMaps[map].key;
  if (held.size() != _shadowKeyScratch.size()) return false;
  for (std::size_t i = 0; i < held.size(); ++i)
    if (std::abs(held[i] - _shadowKeyScratch[i]) > _shadowSlack[i]) return false;
  return true;
}

void GlBackend::SetPassUniforms(Program& p, const ScenePass& pass) {
  if (p.passSerial == _passSerial) return;
  p.passSerial = _passSerial;
  const Mat4 viewProjection = pass.projection * pass.view;
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  if (p.shadowMatrix >= 0) {
    // Light clip space to 0..1 happens in the shader; here only the light's view-projection.
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(_sampledShadowMatrix));
  }
  const Vec3 light =
      pass.hasLight ? Vec3(pass.light.color.r, pass.light.color.g, pass.light.color.b) * pass.light.intensity : Vec3(0);
  if (p.lightDirection >= 0) glUniform3fv(p.lightDirection, 1, glm::value_ptr(pass.light.direction));
  if (p.lightColor >= 0) glUniform3fv(p.lightColor, 1, glm::value_ptr(light));
  if (p.ambient >= 0) glUniform3f(p.ambient, pass.ambient.r, pass.ambient.g, pass.ambient.b);
  if (p.cameraPosition >= 0) glUniform3fv(p.cameraPosition, 1, glm::value_ptr(pass.cameraPosition));
  if (p.shadowStrength >= 0) glUniform1f(p.shadowStrength, pass.light.shadowStrength);
}

void GlBackend::DrawInstances(const Program& p, const Batch& b, std::uint32_t first, std::uint32_t count) {
  if (count == 0) return;
  GpuMesh* m = Upload(*b.command->mesh);
  glUniform1i(p.instanceBase, static_cast<GLint>(b.base + first));
  glBindVertexArray(m->vao);
  glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  ++_drawCalls;
}

void GlBackend::DrawDynamic(const ScenePass& pass, const DrawCommand& c) {
  Program& p = _programs[kDynamic];
  glUseProgram(p.id);
  if (p.passSerial != _passSerial) {
    p.passSerial = _passSerial;
    const Mat4 viewProjection = pass.projection * pass.view;
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  }
  const Rgba& color = c.material->color;
  glUniform4f(p.color, color.r * c.tint.r, color.g * c.tint.g, color.b * c.tint.b, color.a * c.tint.a);
  glActiveTexture(GL_TEXTURE0 + kTextureUnit);
  glBindTexture(GL_TEXTURE_2D, c.texture ? c.texture : _white);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(_dynamic.vao);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.dynamicCount), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::size_t>(c.dynamicFirst) * sizeof(std::uint32_t)));
  ++_drawCalls;
}

void GlBackend::DrawBatches(const ScenePass& pass, const std::vector<Batch>& batches, bool blended) {
  for (const Batch& b : batches) {
    const DrawCommand& c = *b.command;
    const Material& mat = *c.material;
    if (blended) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, mat.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    if (!c.mesh) {
      DrawDynamic(pass, c);
      continue;
    }
    if (b.count == b.litFirst) continue;  // casters outside the view only
    Program* p = MeshProgram(b.variant);
    if (!p) continue;
    glUseProgram(p->id);
    SetPassUniforms(*p, pass);
    if (p->rim >= 0) {
      glUniform4f(p->rim, mat.rimColor.r, mat.rimColor.g, mat.rimColor.b, mat.rimColor.a);
      glUniform1f(p->rimPower, std::max(mat.rimPower, 0.01f));
    }
    if (b.variant & kTextured) {
      glActiveTexture(GL_TEXTURE0 + kTextureUnit);
      glBindTexture(GL_TEXTURE_2D, c.texture);
    }
    if (mat.doubleSided)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);
    DrawInstances(*p, b, b.litFirst, b.count - b.litFirst);
  }
}

void GlBackend::DrawScene(const ScenePass& pass) {
  gl::DriverAllocations driver;  // llvmpipe compiles state variants lazily, at the first draw
  ++_passSerial;
  EvictUnused();
  if (!pass.dynamicIndices.empty())
    _dynamic.Upload(pass.dynamicVertices.data(), pass.dynamicVertices.size() * sizeof(DynamicVertex),
                    pass.dynamicIndices.data(), pass.dynamicIndices.size() * sizeof(std::uint32_t));
  const bool shadows = pass.lit && pass.hasLight && pass.light.shadows;
  BuildBatches(pass, shadows);
  glActiveTexture(GL_TEXTURE0 + kInstanceUnit);
  glBindTexture(GL_TEXTURE_2D, _passInstances);
  const int sampled = shadows ? ShadowPass(pass) : -1;
  if (sampled >= 0) _sampledShadowMatrix = _shadowMaps[sampled].viewProjection;
  if (shadows && sampled < 0) BuildBatches(pass, false);  // the map could not be made
  glActiveTexture(GL_TEXTURE0 + kInstanceUnit);
  glBindTexture(GL_TEXTURE_2D, _passInstances);

  BindTarget(pass.target, pass.width, pass.height);
  glDepthMask(GL_TRUE);
  glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
  glClear((pass.clearColorBuffer ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, sampled >= 0 ? _shadowMaps[sampled].texture : 0);

  glDisable(GL_BLEND);
  DrawBatches(pass, _opaque, false);
  glDepthMask(GL_FALSE);
  DrawBatches(pass, _decals, true);
  DrawBatches(pass, _transparent, true);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// ------------------------------------------------------------------------------------------- UI pass

void GlBackend::DrawUi(const UiPass& pass) {
  gl::DriverAllocations driver;
  if (pass.indices.empty()) return;
  _ui.Upload(pass.vertices.data(), pass.vertices.size() * sizeof(UiVertex), pass.indices.data(),
             pass.indices.size() * sizeof(std::uint32_t));
  BindTarget(pass.target, pass.width, pass.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  Program& p = _programs[kUi];
  glUseProgram(p.id);
  glUniform2f(p.screen, static_cast<float>(pass.width), static_cast<float>(pass.height));
  glActiveTexture(GL_TEXTURE0);
  for (const UiBatch& b : pass.batches) {
    glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : _white);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::size_t>(b.first) * sizeof(std::uint32_t)));
    ++_drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

// ------------------------------------------------------------------------------------------ read-back

void GlBackend::ReadPixels(std::uint32_t target, int targetWidth, int targetHeight, int x, int y, int w, int h,
                           RgbImage& out) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, targetWidth), y1 = std::min(y + h, targetHeight);
  if (x0 >= x1 || y0 >= y1) return;
  auto it = _targets.find(target);
  glBindFramebuffer(GL_FRAMEBUFFER, it == _targets.end() ? 0 : it->second.fbo);
  const int cw = x1 - x0, ch = y1 - y0;
  // GLES reads RGBA only; GL's rows run bottom-up.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(cw) * ch * 4);
  glReadPixels(x0, targetHeight - y1, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int row = 0; row < ch; ++row) {
    const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(ch - 1 - row) * cw * 4;
    std::uint8_t* dst = out.At(x0 - x, y0 - y + row);
    for (int col = 0; col < cw; ++col) {
      dst[col * 3 + 0] = src[col * 4 + 0];
      dst[col * 3 + 1] = src[col * 4 + 1];
      dst[col * 3 + 2] = src[col * 4 + 2];
    }
  }
}

}  // namespace

std::unique_ptr<RenderBackend> CreateGlBackend(std::string& error) {
  auto backend = std::make_unique<GlBackend>();
  if (!backend->Init(error)) return nullptr;
  return backend;
}

}  // namespace game
