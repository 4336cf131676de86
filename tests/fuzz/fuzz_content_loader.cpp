// Fuzzes the content loader with one file's text: it is read as every kind of content file (a
// template, a scene, each many-per-file kind's definitions, a clip), against the game's own content
// loaded once so that references resolve. It must never crash; every problem is an error line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/game_types.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/core/log.h"

namespace {

game::Assets& LoadedAssets() {
  static game::Assets& assets = []() -> game::Assets& {
    game::RegisterAllTypes();
    game::LogCapture quiet(true);
    game::LoadContent(GAME_SOURCE_ASSETS_DIR);
    return game::Assets::Get();
  }();
  return assets;
}

void LoadAsEveryKind(const game::Json& json, game::Assets& assets, game::ContentErrors& errors) {
  {
    game::AssetLoadContext context(assets, errors, "scenes/fuzz.json");
    auto objects = game::LoadSceneObjects(json, context);
  }
  for (const char* kind : {"template", "clip", "mesh", "material", "sprite"}) {
    const game::AssetKind* k = assets.FindKind(kind);
    if (!k) continue;
    game::AssetLoadContext context(assets, errors, std::string(k->folder) + "/fuzz.json");
    if (k->layout == game::AssetFileLayout::OnePerFile) {
      auto asset = k->load(json, "Fuzz", "", context);
    } else if (json.is_object()) {
      for (const auto& [name, definition] : json.items())
        auto asset = k->load(definition, name, game::JsonPointerAppend("", name), context);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  game::Assets& assets = LoadedAssets();
  game::LogCapture quiet(true);
  game::ContentErrors errors;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = game::ParseContentJson(text, "fuzz.json", errors);
  if (json) LoadAsEveryKind(*json, assets, errors);
  for (const game::ContentError& e : errors.all())
    if (e.Line().empty()) __builtin_trap();  // every error says where and what
  return 0;
}
