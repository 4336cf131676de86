#pragma once
// RenderBackend: what the renderer hands to the GPU. The renderer turns the scene into passes of
// plain data (draw commands, dynamic vertices, UI quads); a back end (render/gl/) owns every GPU
// object and draws them. Nothing here is a GL type, so the scene side is testable headless.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/rgb_image.h"

namespace game {

// A vertex built each frame on the CPU (lines, camera-facing quads): world space, unlit.
struct DynamicVertex {
  Vec3 position{0, 0, 0};
  Vec2 uv{0, 0};
  Rgba color{1, 1, 1, 1};
};

// One draw: a mesh with a material, or (mesh null) a range of the pass's dynamic indices.
struct DrawCommand {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Mat4 model{1.0f};
  std::uint32_t boneFirst = 0, boneCount = 0;        // range of ScenePass::bones for a skinned mesh
  std::uint32_t dynamicFirst = 0, dynamicCount = 0;  // index range of a dynamic draw
  std::uint32_t texture = 0;                         // the material's texture; 0: plain white
  Rgba tint{1, 1, 1, 1};                             // multiplies the material's colour
  float viewDepth = 0;                               // depth of its centre along the view axis
  bool castShadows = true;                           // drawn into the shadow map
  bool visible = true;  // drawn in the camera's view; false: a caster outside it, for the map only
};

struct DirectionalLightData {
  Vec3 direction{0, -1, 0};  // the way the light travels, unit length
  Rgba color{1, 1, 1, 1};
  float intensity = 1;
  bool shadows = false;
  float shadowStrength = 1;  // 0 no darkening .. 1 full
  Mat4 shadowViewProjection{1.0f};
  int shadowMapSize = 1024;  // texels per side
};

// One camera's view of the scene.
struct ScenePass {
  std::uint32_t target = 0;  // 0: the screen
  int width = 0, height = 0;
  Mat4 view{1.0f}, projection{1.0f};
  Vec3 cameraPosition{0, 0, 0};
  Rgba clearColor{0, 0, 0, 1};
  bool clearColorBuffer = true;
  bool lit = true;  // false: flat mode, every material unlit and no shadows
  bool vertexLighting = true;  // lit materials lit once a vertex (not for double-sided ones)
  std::uint64_t viewId = 0;    // the camera's identity: a shadow map is reused only for its own view
  bool hasLight = false;
  DirectionalLightData light;
  Rgba ambient{0.4f, 0.4f, 0.45f, 1};
  std::vector<DrawCommand> opaque;       // any order; the back end batches repeated meshes
  std::vector<DrawCommand> decals;       // alpha-blended, on the opaque surfaces, in any order
  std::vector<DrawCommand> transparent;  // sorted back to front
  std::vector<Mat4> bones;               // skinning matrices of the skinned commands
  std::vector<DynamicVertex> dynamicVertices;
  std::vector<std::uint32_t> dynamicIndices;

  void Clear() {
    opaque.clear();
    decals.clear();
    transparent.clear();
    bones.clear();
    dynamicVertices.clear();
    dynamicIndices.clear();
    hasLight = false;
  }
};

// A vertex of the UI, in pixels of the target with the origin at the top-left.
struct UiVertex {
  Vec2 position{0, 0};
  Vec2 uv{0, 0};
  Rgba color{1, 1, 1, 1};
};

// A run of UI triangles sharing one texture (0: plain white).
struct UiBatch {
  std::uint32_t texture = 0;
  std::uint32_t first = 0, count = 0;  // index range
};

struct UiPass {
  std::uint32_t target = 0;
  int width = 0, height = 0;
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiBatch> batches;

  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  // Appends a rectangle (pixels) with its texture coordinates; merges with the last batch when
  // the texture is the same.
  void AddQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, const Rgba& color, std::uint32_t texture);
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Named textures of materials resolve through this; returns 0 when unknown.
  virtual std::uint32_t CreateTexture(int width, int height, const std::uint8_t* pixels, bool smooth,
                                      TextureChannels channels) = 0;
  virtual void DestroyTexture(std::uint32_t texture) = 0;
  // Off-screen colour + 24-bit depth target; 0 on failure.
  virtual std::uint32_t CreateTarget(int width, int height) = 0;
  virtual void DestroyTarget(std::uint32_t target) = 0;
  virtual void DrawScene(const ScenePass& pass) = 0;
  virtual void DrawUi(const UiPass& pass) = 0;
  // Clears a target (0: screen) to a colour; used when no camera draws to it.
  virtual void Clear(std::uint32_t target, int width, int height, const Rgba& color) = 0;
  // Stretches the colour of `source` (sourceWidth x sourceHeight) over the whole screen
  // (screenWidth x screenHeight), filtered: how a scene drawn at a lower resolution is shown.
  virtual void BlitToScreen(std::uint32_t source, int sourceWidth, int sourceHeight, int screenWidth,
                            int screenHeight) = 0;
  // Reads (x, y, w, h), top-left origin, of a target (0: the screen) of targetWidth x targetHeight
  // pixels into `out` (already w x h); pixels outside the target are left as they are.
  virtual void ReadPixels(std::uint32_t target, int targetWidth, int targetHeight, int x, int y, int w, int h,
                          RgbImage& out) = 0;
  // Waits until the GPU has finished every command (for timing).
  virtual void Finish() = 0;
  // Hands the frame's commands to the GPU without waiting. A window's swap does as much; an
  // off-screen surface has no swap, and a software rasteriser would gather every frame's work
  // into one batch that only grows (hundreds of MiB in a minute).
  virtual void EndFrame() = 0;
  // Draw calls issued since the back end was made.
  virtual std::uint64_t drawCallCount() const = 0;
  // GPU objects made (programs, buffers, textures, targets) and buffers or textures given new
  // storage since the back end was made: after a warm-up, frames should add none.
  virtual std::uint64_t resourcesMade() const = 0;
  // Name of the GL renderer and version, for the log.
  virtual const char* description() const = 0;
};

}  // namespace game
