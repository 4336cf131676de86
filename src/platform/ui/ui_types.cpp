#include "platform/ui/ui_types.h"

#include <filesystem>

#include "platform/assets/assets.h"
#include "platform/assets/content_checks.h"
#include "platform/scene/component_type_impl.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_widgets.h"

namespace game {
namespace {

// A content folder with fonts holds the font of the UI's text, and it loads. (Folders without any,
// like the tests', leave the UI to the built-in font.)
void CheckFont(const std::filesystem::path& dir, Assets& assets) {
  const std::filesystem::path path = dir / kUiFontFile;
  std::error_code ec;
  if (!std::filesystem::exists(path.parent_path(), ec)) return;
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
    return assets.errors().Add(kUiFontFile, "", "missing: the font of the UI's text");
  if (!std::filesystem::is_regular_file(path, ec))
    return assets.errors().Add(kUiFontFile, "", "expected the font of the UI's text, found no readable file");
  if (!Font::Load(path.string()))
    assets.errors().Add(kUiFontFile, "", "expected the font of the UI's text, found no readable TrueType font");
}

}  // namespace

void RegisterUiTypes() {
  static const bool once = [] {
    ComponentTypes::Register<Image>("Image");
    ComponentTypes::Register<Text>("Text");
    ComponentTypes::Register<Canvas>("Canvas");
    ComponentTypes::Register<UiRect>("UiRect");
    ComponentTypes::Register<Button>("Button");
    ComponentTypes::Register<GridLayout>("GridLayout");
    FolderContentChecks::Register(CheckFont);
    return true;
  }();
  (void)once;
}

}  // namespace game
