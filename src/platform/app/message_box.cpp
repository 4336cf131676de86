#include "platform/app/message_box.h"

#include <SDL.h>

#include <string>

namespace game {

bool ShowStartupMessage(std::string_view title, std::string_view text) {
  // SDL shows a message box before SDL_Init and without a window of the game's.
  const std::string t(title), m(text);
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), nullptr) == 0;
}

}  // namespace game
