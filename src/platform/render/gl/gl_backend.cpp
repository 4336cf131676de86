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
  GLint model = -1, normalMatrix = -1, viewProjection = -1, shadowMatrix = -1, color = -1, texture = -1;
  GLint lightDirection = -1, lightColor = -1, ambient = -1, rim = -1, rimPower = -1, cameraPosition = -1;
  GLint shadowStrength = -1, shadowMap = -1, screen = -1;
  std::uint64_t passSerial = 0;  // the pass whose shared uniforms are set
};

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
  if (!vs || !fs) return false;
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
    return false;
  }
  auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.model = u("uModel");
  p.normalMatrix = u("uNormalMatrix");
  p.viewProjection = u("uViewProjection");
  p.shadowMatrix = u("uShadowMatrix");
  p.color = u("uColor");
  p.texture = u("uTexture");
  p.lightDirection = u("uLightDirection");
  p.lightColor = u("uLightColor");
  p.ambient = u("uAmbient");
  p.rim = u("uRim");
  p.rimPower = u("uRimPower");
  p.cameraPosition = u("uCameraPosition");
  p.shadowStrength = u("uShadowStrength");
  p.shadowMap = u("uShadowMap");
  p.screen = u("uScreen");
  const GLuint bones = glGetUniformBlockIndex(p.id, "Bones");
  if (bones != GL_INVALID_INDEX) glUniformBlockBinding(p.id, bones, 0);
  glUseProgram(p.id);
  if (p.texture >= 0) glUniform1i(p.texture, 0);
  if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
  return true;
}

// ------------------------------------------------------------------------------------------ meshes

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  std::uint32_t version = 0;
  std::size_t vertexCount = 0;
  std::uint64_t lastUsedPass = 0;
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
  void Upload(const void* vertices, std::size_t vertexBytes, const std::uint32_t* indices, std::size_t indexBytes) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (vertexBytes > vboBytes) {
      vboBytes = std::max(vertexBytes, vboBytes * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    if (indexBytes > iboBytes) {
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

enum ProgramIndex {
  kLit,
  kLitShadowed,
  kUnlit,
  kSkinnedLit,
  kSkinnedLitShadowed,
  kSkinnedUnlit,
  kDepth,
  kSkinnedDepth,
  kDynamic,
  kUi,
  kProgramCount
};

class GlBackend final : public RenderBackend {
 public:
  bool Init(std::string& error);
  ~GlBackend() override;

  std::uint32_t CreateTexture(int width, int height, const std::uint8_t* rgba, bool smooth) override;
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
  std::uint64_t drawCallCount() const override { return _drawCalls; }
  const char* description() const override { return _description.c_str(); }

 private:
  GpuMesh* Upload(const Mesh& mesh);
  void BindTarget(std::uint32_t target, int width, int height);
  void ShadowPass(const ScenePass& pass);
  void DrawCommands(const ScenePass& pass, const std::vector<DrawCommand>& commands, bool transparent);
  Program& Choose(const ScenePass& pass, const DrawCommand& c);
  void SetPassUniforms(Program& p, const ScenePass& pass);
  void DrawMeshCommand(Program& p, const ScenePass& pass, const DrawCommand& c);
  void EvictUnused();
  void BuildShadowKey(const ScenePass& pass);
  bool ShadowKeyHolds() const;

  Program _programs[kProgramCount];
  std::unordered_map<std::uint64_t, GpuMesh> _meshes;  // by Mesh::id(), never by address
  std::unordered_map<std::uint32_t, Target> _targets;
  std::uint32_t _nextTarget = 1;
  DynamicBuffer _dynamic, _ui;
  GLuint _white = 0;
  GLuint _bonesUbo = 0;
  GLuint _shadowFbo = 0, _shadowMap = 0;
  int _shadowSize = 0;
  bool _shadowReady = false;
  std::vector<float> _shadowKey;         // what the shadow map was last drawn from
  std::vector<float> _shadowKeyScratch;  // the key of the pass being drawn
  std::vector<float> _shadowSlack;       // per value of the key: how far it may drift unseen
  bool _shadowKeyValid = false;
  std::uint64_t _passSerial = 0;
  std::uint64_t _drawCalls = 0;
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
    const char* defines;
  };
  const Spec specs[] = {
      {kLit, gl::kMeshVertex, gl::kMeshFragment, "#define LIT\n"},
      {kLitShadowed, gl::kMeshVertex, gl::kMeshFragment, "#define LIT\n#define SHADOWS\n"},
      {kUnlit, gl::kMeshVertex, gl::kMeshFragment, ""},
      {kSkinnedLit, gl::kMeshVertex, gl::kMeshFragment, "#define SKINNED\n#define LIT\n"},
      {kSkinnedLitShadowed, gl::kMeshVertex, gl::kMeshFragment, "#define SKINNED\n#define LIT\n#define SHADOWS\n"},
      {kSkinnedUnlit, gl::kMeshVertex, gl::kMeshFragment, "#define SKINNED\n"},
      {kDepth, gl::kMeshVertex, gl::kDepthFragment, ""},
      {kSkinnedDepth, gl::kMeshVertex, gl::kDepthFragment, "#define SKINNED\n"},
      {kDynamic, gl::kDynamicVertex, gl::kDynamicFragment, ""},
      {kUi, gl::kUiVertex, gl::kUiFragment, ""},
  };
  for (const Spec& s : specs)
    if (!Link(_programs[s.index], s.vertex, s.fragment, s.defines, error)) return false;

  const std::uint8_t white[4] = {255, 255, 255, 255};
  _white = CreateTexture(1, 1, white, false);
  glGenBuffers(1, &_bonesUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, _bonesUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(Mat4) * DrawContext::kMaxBones, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, _bonesUbo);

  auto makeDynamic = [](DynamicBuffer& b, bool ui) {
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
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
  glDeleteBuffers(1, &_bonesUbo);
  glDeleteTextures(1, &_white);
  if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
  if (_shadowMap) glDeleteTextures(1, &_shadowMap);
}

GpuMesh* GlBackend::Upload(const Mesh& mesh) {
  GpuMesh& m = _meshes[mesh.id()];
  m.lastUsedPass = _passSerial;
  if (m.vao && m.version == mesh.version && m.vertexCount == mesh.vertices.size() &&
      m.indexCount == static_cast<GLsizei>(mesh.indices.size()))
    return &m;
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

// Frees buffers of meshes that no pass has drawn for a long while (their mesh may be gone).
void GlBackend::EvictUnused() {
  if (_passSerial % 600 != 0) return;
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    if (_passSerial - it->second.lastUsedPass > 600) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
}

// ------------------------------------------------------------------------------- targets and textures

std::uint32_t GlBackend::CreateTexture(int width, int height, const std::uint8_t* rgba, bool smooth) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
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
  glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, screenWidth, screenHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ++_drawCalls;
}

// ------------------------------------------------------------------------------------------ scene pass

void GlBackend::ShadowPass(const ScenePass& pass) {
  const int size = pass.light.shadowMapSize;
  if (!_shadowFbo || _shadowSize != size) {
    if (!_shadowMap) glGenTextures(1, &_shadowMap);
    glBindTexture(GL_TEXTURE_2D, _shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!_shadowFbo) glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowMap, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    _shadowReady = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!_shadowReady) Log::Error("Shadow map framebuffer incomplete; shadows are off");
    _shadowSize = size;
    _shadowKeyValid = false;
  }
  if (!_shadowReady) return;
  // The map holds last pass's depth; drawing the same casters from the same light gives the same map.
  BuildShadowKey(pass);
  if (_shadowKeyValid && ShadowKeyHolds()) return;
  _shadowKey.swap(_shadowKeyScratch);
  _shadowKeyValid = true;
  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  for (const DrawCommand& c : pass.opaque) {
    if (!c.mesh || !c.castShadows) continue;
    Program& p = _programs[c.boneCount ? kSkinnedDepth : kDepth];
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(pass.light.shadowViewProjection));
    DrawMeshCommand(p, pass, c);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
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
  for (const DrawCommand& c : pass.opaque) {
    if (!c.mesh || !c.castShadows) continue;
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
      for (std::uint32_t b = 0; b < c.boneCount; ++b) put(pass.bones[c.boneFirst + b], tolerance);
    else
      put(c.model, tolerance);
  }
}

bool GlBackend::ShadowKeyHolds() const {
  if (_shadowKey.size() != _shadowKeyScratch.size()) return false;
  for (std::size_t i = 0; i < _shadowKey.size(); ++i)
    if (std::abs(_shadowKey[i] - _shadowKeyScratch[i]) > _shadowSlack[i]) return false;
  return true;
}

Program& GlBackend::Choose(const ScenePass& pass, const DrawCommand& c) {
  if (!c.mesh) return _programs[kDynamic];
  const bool lit = pass.lit && c.material->kind == MaterialKind::Lit;
  const bool shadowed = lit && pass.hasLight && pass.light.shadows && _shadowReady;
  if (c.boneCount) return _programs[!lit ? kSkinnedUnlit : shadowed ? kSkinnedLitShadowed : kSkinnedLit];
  return _programs[!lit ? kUnlit : shadowed ? kLitShadowed : kLit];
}

void GlBackend::SetPassUniforms(Program& p, const ScenePass& pass) {
  if (p.passSerial == _passSerial) return;
  p.passSerial = _passSerial;
  const Mat4 viewProjection = pass.projection * pass.view;
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  if (p.shadowMatrix >= 0) {
    // Light clip space to 0..1 happens in the shader; here only the light's view-projection.
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(pass.light.shadowViewProjection));
  }
  if (p.lightDirection >= 0) {
    const Vec3 light = pass.hasLight
                           ? Vec3(pass.light.color.r, pass.light.color.g, pass.light.color.b) * pass.light.intensity
                           : Vec3(0);
    glUniform3fv(p.lightDirection, 1, glm::value_ptr(pass.light.direction));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(light));
    glUniform3f(p.ambient, pass.ambient.r, pass.ambient.g, pass.ambient.b);
    glUniform3fv(p.cameraPosition, 1, glm::value_ptr(pass.cameraPosition));
    glUniform1f(p.shadowStrength, pass.light.shadowStrength);
  }
}

void GlBackend::DrawMeshCommand(Program& p, const ScenePass& pass, const DrawCommand& c) {
  GpuMesh* m = Upload(*c.mesh);
  if (c.boneCount) {
    glBindBuffer(GL_UNIFORM_BUFFER, _bonesUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(Mat4) * c.boneCount),
                    &pass.bones[c.boneFirst]);
  }
  glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(c.model));
  if (p.normalMatrix >= 0) {
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(c.model));
    glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
  }
  glBindVertexArray(m->vao);
  glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
  ++_drawCalls;
}

void GlBackend::DrawCommands(const ScenePass& pass, const std::vector<DrawCommand>& commands, bool transparent) {
  for (const DrawCommand& c : commands) {
    const Material& mat = *c.material;
    if (transparent) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, mat.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    if (mat.doubleSided || !c.mesh)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);
    Program& p = Choose(pass, c);
    glUseProgram(p.id);
    SetPassUniforms(p, pass);
    glUniform4f(p.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    if (p.rim >= 0) {
      glUniform4f(p.rim, mat.rimColor.r, mat.rimColor.g, mat.rimColor.b, mat.rimColor.a);
      glUniform1f(p.rimPower, std::max(mat.rimPower, 0.01f));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.texture ? c.texture : _white);
    if (c.mesh) {
      DrawMeshCommand(p, pass, c);
    } else {
      glBindVertexArray(_dynamic.vao);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.dynamicCount), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(c.dynamicFirst) * sizeof(std::uint32_t)));
      ++_drawCalls;
    }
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
  if (shadows) ShadowPass(pass);

  BindTarget(pass.target, pass.width, pass.height);
  glDepthMask(GL_TRUE);
  glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
  glClear((pass.clearColorBuffer ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows && _shadowReady ? _shadowMap : 0);

  glDisable(GL_BLEND);
  DrawCommands(pass, pass.opaque, false);
  glDepthMask(GL_FALSE);
  DrawCommands(pass, pass.transparent, true);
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
