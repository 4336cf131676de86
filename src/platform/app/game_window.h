#pragma once
// GameWindow: the SDL window with its GLES 3.0 context, on a display or through SDL's "offscreen"
// video driver (no display needed). One per process; SDL is shut down when it closes.

#include <string>

#include "platform/core/math.h"

struct SDL_Window;

namespace game {

struct WindowConfig {
  bool offscreen = false;
  int width = 540, height = 960;  // pixels
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "Teleport Blade";
};

class GameWindow {
 public:
  GameWindow() = default;
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Opens the window and makes its context current; false with `error` set when it cannot.
  bool Open(const WindowConfig& config, std::string& error);
  void Close();
  bool isOpen() const { return _window != nullptr; }
  // Shows the drawn frame.
  void Swap();
  // Drawable size in pixels; window size in window units (they differ on high-DPI screens).
  Vec2 pixelSize() const;
  Vec2 windowSize() const;
  // True when swaps wait for the display's refresh.
  bool vsync() const { return _vsync; }
  // True once the window was destroyed from outside (an X window killed by another program, which
  // SDL reports as no event); the loop then quits as it does on a close, and Close() leaves the
  // dead window to the process's end instead of asking X about it.
  bool lost() const;

 private:
  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  bool _vsync = false;
  bool _offscreen = false;
};

}  // namespace game
