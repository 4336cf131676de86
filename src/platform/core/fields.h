#pragma once
// Field reflection: every component lists its fields once,
//
//   void Fields(FieldVisitor& v) override { v("RadiusRange", RadiusRange); v("_target", _target); }
//
// and the same list serves instantiation (ref remapping), the content loader and the debug dump.
// Kinds: bool, int, float, string, enums (with EnumNames), Vec2/Vec3/Quat/Rgba, LayerSet, Ref<T>,
// asset handles, nested records (any type with a Fields(FieldVisitor&) member) and lists of these.

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/core/layer_set.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace game {

class FieldVisitor;

// Names of an enum's values for reflection: specialise EnumNames<E> with a static `values` array of
// {E, "Name"} pairs.
template <class E>
struct EnumNames;

struct EnumValueName {
  int value;
  const char* name;
};

// Type-erased access to a Ref<T> field.
class RefField {
 public:
  virtual ~RefField() = default;
  virtual Object* Get() const = 0;
  // Points the field at `object`; false (and the field cleared) when it is not of the target type.
  virtual bool Assign(Object* object) = 0;
  // Whether `object` is of the field's target type.
  virtual bool Accepts(Object* object) const = 0;
  virtual const std::type_info& TargetType() const = 0;
  // True when the handle was set once, even if its object is gone.
  virtual bool Assigned() const = 0;
};

// Type-erased access to a list field.
class ListField {
 public:
  virtual ~ListField() = default;
  virtual std::size_t Size() const = 0;
  virtual void Resize(std::size_t n) = 0;
  // Visits element i as a field named by its index.
  virtual void VisitElement(std::size_t i, FieldVisitor& v) = 0;
};

// Type-erased access to a nested record.
class RecordField {
 public:
  virtual ~RecordField() = default;
  virtual void VisitFields(FieldVisitor& v) = 0;
};

template <class T>
concept Record = requires(T& t, FieldVisitor& v) { t.Fields(v); } && !std::derived_from<T, Object>;

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Visit(std::string_view name, bool& v) = 0;
  virtual void Visit(std::string_view name, int& v) = 0;
  virtual void Visit(std::string_view name, float& v) = 0;
  virtual void Visit(std::string_view name, std::string& v) = 0;
  virtual void Visit(std::string_view name, Vec2& v) = 0;
  virtual void Visit(std::string_view name, Vec3& v) = 0;
  virtual void Visit(std::string_view name, Quat& v) = 0;
  virtual void Visit(std::string_view name, Rgba& v) = 0;
  virtual void Visit(std::string_view name, LayerSet& v) = 0;
  virtual void VisitEnum(std::string_view name, int& value, std::span<const EnumValueName> names) = 0;
  virtual void VisitRef(std::string_view name, RefField& ref) = 0;
  virtual void VisitAsset(std::string_view name, AssetRefBase& asset) = 0;
  virtual void VisitList(std::string_view name, ListField& list) = 0;
  virtual void VisitRecord(std::string_view name, RecordField& record) = 0;

  template <class T>
  void operator()(std::string_view name, T& value);
};

// A visitor that ignores values and walks into lists and records; override what you need.
class RecursiveFieldVisitor : public FieldVisitor {
 public:
  void Visit(std::string_view, bool&) override {}
  void Visit(std::string_view, int&) override {}
  void Visit(std::string_view, float&) override {}
  void Visit(std::string_view, std::string&) override {}
  void Visit(std::string_view, Vec2&) override {}
  void Visit(std::string_view, Vec3&) override {}
  void Visit(std::string_view, Quat&) override {}
  void Visit(std::string_view, Rgba&) override {}
  void Visit(std::string_view, LayerSet&) override {}
  void VisitEnum(std::string_view, int&, std::span<const EnumValueName>) override {}
  void VisitRef(std::string_view, RefField&) override {}
  void VisitAsset(std::string_view, AssetRefBase&) override {}
  void VisitList(std::string_view, ListField& list) override {
    for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(i, *this);
  }
  void VisitRecord(std::string_view, RecordField& record) override { record.VisitFields(*this); }
};

namespace detail {

template <class T>
class RefFieldOf final : public RefField {
 public:
  explicit RefFieldOf(Ref<T>& r) : _r(r) {}
  Object* Get() const override { return _r.object(); }
  bool Assign(Object* o) override { return _r.AssignObject(o); }
  bool Accepts(Object* o) const override { return o && dynamic_cast<T*>(o) != nullptr; }
  const std::type_info& TargetType() const override { return typeid(T); }
  bool Assigned() const override { return _r.assigned(); }

 private:
  Ref<T>& _r;
};

template <class T>
class ListFieldOf final : public ListField {
 public:
  explicit ListFieldOf(std::vector<T>& v) : _v(v) {}
  std::size_t Size() const override { return _v.size(); }
  void Resize(std::size_t n) override { _v.resize(n); }
  void VisitElement(std::size_t i, FieldVisitor& visitor) override {
    const std::string index = std::to_string(i);
    visitor(index, _v[i]);
  }

 private:
  std::vector<T>& _v;
};

template <class T>
class RecordFieldOf final : public RecordField {
 public:
  explicit RecordFieldOf(T& r) : _r(r) {}
  void VisitFields(FieldVisitor& v) override { _r.Fields(v); }

 private:
  T& _r;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsAssetRef : std::false_type {};
template <class T>
struct IsAssetRef<AssetRef<T>> : std::true_type {};

}  // namespace detail

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
  if constexpr (std::is_enum_v<T>) {
    int v = static_cast<int>(value);
    static const auto names = [] {
      std::vector<EnumValueName> out;
      for (const auto& [e, n] : EnumNames<T>::values) out.push_back({static_cast<int>(e), n});
      return out;
    }();
    VisitEnum(name, v, names);
    value = static_cast<T>(v);
  } else if constexpr (detail::IsRef<T>::value) {
    detail::RefFieldOf<typename std::remove_cvref_t<decltype(*value.raw())>> f(value);
    VisitRef(name, f);
  } else if constexpr (detail::IsAssetRef<T>::value) {
    VisitAsset(name, value);
  } else if constexpr (detail::IsVector<T>::value) {
    detail::ListFieldOf<typename T::value_type> f(value);
    VisitList(name, f);
  } else if constexpr (Record<T>) {
    detail::RecordFieldOf<T> f(value);
    VisitRecord(name, f);
  } else {
    Visit(name, value);
  }
}

}  // namespace game
