#pragma once
// TempFolder: a fresh folder of its own under the system's temp folder, removed with everything in
// it when the TempFolder goes. Every test that writes files writes inside one: ctest runs tests as
// separate processes side by side, so a fixed folder (even under the build directory) is shared by
// whichever tests run at the same moment, and the source tree is never written.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace game::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "game-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("mkdtemp", pattern, {errno, std::generic_category()});
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path / name; }

  // A folder inside this one (created with its parents), for tests that need a named folder.
  std::filesystem::path Folder(const std::string& name) const {
    std::filesystem::create_directories(path / name);
    return path / name;
  }

  std::filesystem::path path;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` to `p`, creating the folders on the way.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  WriteFile(p, std::string(bytes.begin(), bytes.end()));
}

}  // namespace game::test
