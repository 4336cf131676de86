/*
 * Finds the build-id note in the running executable's own mapped program headers and writes its
 * bytes as lowercase hex, two digits per byte. The callback appends to a string owned by the
 * caller and returns non-zero on both paths, which ends the walk after one object; a string left
 * empty is what selects the next fallback.
 */
#include "platform/analytics/build_id.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <elf.h>
#include <link.h>
#endif

#include <fmt/format.h>

#include <cstring>

namespace game {
namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// The GNU build-id note of the executable itself (the first object dl_iterate_phdr lists).
int FindBuildId(dl_phdr_info* info, std::size_t, void* out) {
  auto& id = *static_cast<std::string*>(out);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const char* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
    const char* end = at + ph.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const char* name = at + sizeof note;
      // The header stores unpadded sizes, but name and descriptor each fill whole groups of four
      // bytes: a 5-byte name puts the descriptor 8 bytes after the name's start.
      const char* desc = name + ((note.n_namesz + 3) & ~3u);
      if (desc + note.n_descsz > end) break;
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        for (std::size_t k = 0; k < note.n_descsz; ++k)
          id += fmt::format("{:02x}", static_cast<unsigned char>(desc[k]));
        return 1;
      }
      at = desc + ((note.n_descsz + 3) & ~3u);
    }
  }
  return 1;  // only the executable is looked at
}
#endif

}  // namespace

std::string RunningBuildId() {
  std::string id;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  dl_iterate_phdr(&FindBuildId, &id);
#endif
#ifdef GAME_SOURCE_COMMIT
  if (id.empty()) id = GAME_SOURCE_COMMIT;
#endif
  return id.empty() ? "unknown" : id;
}

}  // namespace game
