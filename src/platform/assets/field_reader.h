#pragma once
// Reading reflected fields from content JSON: the visitor that fills a component, a nested record
// or an asset definition from a JSON object whose keys are the field names.
//
// Values: bool, numbers, strings, [x, y] / [x, y, z] vectors, rotations as [x, y, z] Euler degrees,
// colours as [r, g, b] or [r, g, b, a], layer sets as arrays of layer names, enums by value name,
// lists as arrays, records as objects. References: "@path/inside#Type" (needs a RefResolver),
// "kind:Name" for assets (and for Ref fields, template objects), null to clear.
// Fields left out keep their construction defaults; an unknown key is an error.

#include <span>
#include <string>
#include <string_view>

#include "platform/assets/content_errors.h"
#include "platform/core/fields.h"

namespace game {

// Finds "@path" references of the hierarchy being loaded.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // The object or component `path` ("@A/B", "@A/B#Type") names, fitting `ref`; null with `error` set.
  virtual Object* Resolve(std::string_view path, const RefField& ref, std::string& error) const = 0;
};

// Which fields one reading pass fills: hierarchies read values first and refs once every object
// of the file exists.
enum class ReadPass { Values, Refs, All };

struct FieldReadOptions {
  ReadPass pass = ReadPass::All;
  const RefResolver* resolver = nullptr;       // null: "@" references are errors
  std::span<const std::string_view> reserved;  // keys of `json` that are not fields ("type", ...)
  std::string_view owner;                      // for "unknown field" messages ("Mover")
  bool reportUnknownKeys = true;               // false when other code reads the remaining keys
};

// Fills the fields `record` lists from the JSON object `json` found at `pointer` of the context's
// file. Errors go to the context; a field with a bad value keeps its previous value.
void ReadFields(RecordField& record, const Json& json, std::string_view pointer, AssetLoadContext& context,
                const FieldReadOptions& options = {});

// The same for any type with a Fields(FieldVisitor&) member.
template <class T>
void ReadFieldsOf(T& target, const Json& json, std::string_view pointer, AssetLoadContext& context,
                  const FieldReadOptions& options = {}) {
  detail::RecordFieldOf<T> record(target);
  ReadFields(record, json, pointer, context, options);
}

// Splits "kind:Name"; false when there is no colon or either side is empty.
bool SplitAssetReference(std::string_view text, std::string_view& kind, std::string_view& name);

}  // namespace game
