#pragma once
// Mesh: CPU-side geometry shared by the content recipes, the renderer and skinning.
// Triangles are indices into `vertices`, counter-clockwise seen from outside in the left-handed
// world (the renderer turns that into GL's winding).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace game {

struct MeshVertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0, 0};
  Rgba color{1, 1, 1, 1};                  // multiplied with the material colour
  std::array<std::uint8_t, 4> bones{0, 0, 0, 0};  // indices into the skinned renderer's bone list
  std::array<float, 4> weights{0, 0, 0, 0};       // sum to 1 for skinned meshes; all 0 otherwise
};

// A process-unique number, new for every mesh made, copied or assigned: the GPU cache keys its
// buffers by it, since a new mesh can take a freed mesh's address (and its version and counts).
class MeshId {
 public:
  MeshId() : _value(Next()) {}
  MeshId(const MeshId&) : MeshId() {}
  MeshId& operator=(const MeshId&) {
    Retire();
    _value = Next();
    return *this;
  }
  ~MeshId() { Retire(); }
  std::uint64_t value() const { return _value; }

  // Marks the mesh as copied to the GPU: when it goes (or gets new contents), its id is handed to
  // TakeRetired, so that the GPU cache frees its buffers then, and not before.
  void MarkOnGpu() const { _onGpu = true; }
  // Moves the ids of the meshes on the GPU that have gone since the last call into `out`.
  static void TakeRetired(std::vector<std::uint64_t>& out);

 private:
  static std::uint64_t Next();
  void Retire();
  std::uint64_t _value;
  mutable bool _onGpu = false;
};

class Mesh;

// A coarser mesh drawn in a mesh's place where that one looks small: where the sphere around its
// drawn bounds spans at most `maxPixels` of the view's height (a far coin needs no twenty sides).
struct MeshLod {
  std::shared_ptr<const Mesh> mesh;
  float maxPixels = 0;
};

class Mesh {
 public:
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  // Bind pose of a skinned mesh: for each bone, the inverse of its world matrix at bind time.
  std::vector<Mat4> bindPoses;
  std::vector<std::string> boneNames;  // names of the skeleton's bones, parallel to bindPoses
  // Coarser stand-ins, from the largest maxPixels down; static meshes only (a skinned mesh is
  // always drawn whole).
  std::vector<MeshLod> lods;

  Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
  // Bumped on every change so the renderer re-uploads.
  std::uint32_t version = 0;

  // Process-unique; a copy, or a mesh assigned new contents, has a new one.
  std::uint64_t id() const { return _id.value(); }
  // See MeshId::MarkOnGpu.
  void MarkOnGpu() const { _id.MarkOnGpu(); }
  bool skinned() const { return !bindPoses.empty(); }
  std::size_t triangleCount() const { return indices.size() / 3; }
  // Recomputes the bounds and bumps the version; call after editing vertices or indices.
  void Changed();
  // Appends another mesh's triangles, moved by `transform`.
  void Append(const Mesh& other, const Mat4& transform = Mat4(1.0f));

 private:
  MeshId _id;
};

}  // namespace game
