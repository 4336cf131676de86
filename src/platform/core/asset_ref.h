#pragma once
// AssetRef<T>: a handle to a loaded asset (mesh, material, sprite, clip, upgrade definition, ...).
// Assets live as long as the asset registry, so the handle is a plain pointer plus the asset name
// that the content files and dumps use.

#include <string>
#include <typeinfo>

namespace game {

class AssetRefBase {
 public:
  virtual ~AssetRefBase() = default;
  const std::string& name() const { return _name; }
  void* untyped() const { return _asset; }
  // The asset type this handle holds.
  virtual const std::type_info& AssetType() const = 0;
  // Points the handle at `asset` (of AssetType()) known by `name`; null clears it.
  void AssignUntyped(void* asset, std::string name) {
    _asset = asset;
    _name = asset ? std::move(name) : std::string();
  }
  explicit operator bool() const { return _asset != nullptr; }

 protected:
  AssetRefBase() = default;
  void* _asset = nullptr;
  std::string _name;
};

template <class T>
class AssetRef final : public AssetRefBase {
 public:
  AssetRef() = default;
  AssetRef(T* asset, std::string name) { AssignUntyped(asset, std::move(name)); }
  T* get() const { return static_cast<T*>(_asset); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  const std::type_info& AssetType() const override { return typeid(T); }
  friend bool operator==(const AssetRef& a, const AssetRef& b) { return a._asset == b._asset; }
};

}  // namespace game
