// Fuzzes the save-record loader with arbitrary stored text: it must never crash, and whatever it
// accepts must write a text that reads back to the same record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "save/player_save.h"
#include "save/save_text.h"
#include "save/store_save.h"

namespace {

template <class Record>
void RoundTrip(std::string_view text) {
  Record record;
  std::string error;
  if (!game::ReadSaveText(text, record, error)) return;
  const std::string written = game::WriteSaveText(record);
  Record again;
  if (!game::ReadSaveText(written, again, error)) __builtin_trap();
  if (game::WriteSaveText(again) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RoundTrip<game::PlayerSave::PlayerSaveData>(text);
  RoundTrip<game::StoreSave::SaveUnlockedCells>(text);
  return 0;
}
