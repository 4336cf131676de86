#include "platform/render/mesh.h"

#include <atomic>
#include <glm/gtc/matrix_inverse.hpp>
#include <mutex>

namespace game {

std::uint64_t MeshId::Next() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Content may load on another thread than the one that draws. Both live until the process ends
// (never destroyed): meshes of static registries still go after every other static is gone.
std::mutex& RetiredMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::uint64_t>& Retired() {
  static auto* ids = new std::vector<std::uint64_t>;
  return *ids;
}

}  // namespace

void MeshId::Retire() {
  if (!_onGpu) return;
  _onGpu = false;
  std::lock_guard lock(RetiredMutex());
  Retired().push_back(_value);
}

void MeshId::TakeRetired(std::vector<std::uint64_t>& out) {
  std::lock_guard lock(RetiredMutex());
  out.insert(out.end(), Retired().begin(), Retired().end());
  Retired().clear();
}

void Mesh::Changed() {
  if (vertices.empty()) {
    boundsMin = boundsMax = Vec3(0);
  } else {
    boundsMin = boundsMax = vertices[0].position;
    for (const MeshVertex& v : vertices) {
      boundsMin = glm::min(boundsMin, v.position);
      boundsMax = glm::max(boundsMax, v.position);
    }
  }
  ++version;
}

void Mesh::Append(const Mesh& other, const Mat4& transform) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(transform));
  for (MeshVertex v : other.vertices) {
    v.position = Vec3(transform * Vec4(v.position, 1));
    v.normal = glm::normalize(normalMatrix * v.normal);
    vertices.push_back(v);
  }
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
  Changed();
}

}  // namespace game
