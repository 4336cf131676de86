/*
 * Keeps one folder path for the whole process in a function-local static, which getter and setter
 * share.
 */
#include "platform/core/app_paths.h"

namespace game {
namespace {
std::filesystem::path& Folder() {
  static std::filesystem::path folder = ".";
  return folder;
}
}  // namespace

const std::filesystem::path& DataFolder() { return Folder(); }
void SetDataFolder(std::filesystem::path folder) { Folder() = std::move(folder); }

}  // namespace game
