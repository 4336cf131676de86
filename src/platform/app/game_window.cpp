#include "platform/app/game_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/render/gl/driver_allocations.h"

#ifndef __EMSCRIPTEN__
// Last: Xlib's macros (None, Bool, Status) must not reach the headers above. Only its types are
// used; libX11 itself is the one SDL loaded.
#include <X11/Xlib.h>
#endif

namespace game {
namespace {

#ifdef __EMSCRIPTEN__
// The page's canvas is never destroyed from outside.
std::atomic<unsigned long> g_xWindow{0};
std::atomic<bool> g_xWindowLost{false};
void WatchXWindow(SDL_Window*) {}
void UnwatchXWindow() {}
#else
// An X window destroyed from outside (`xdotool windowclose`, a program killing it) is no SDL
// event, and the window is then a dead id to SDL:
// - SDL's next request on it fails with an X error, and Xlib's default handler ends the process
//   with exit 1. While our window is open on X11, errors about that window are taken here instead
//   and mark it lost; others go on to the handler that was there before.
// - SDL_DestroyWindow first hides a window it still believes shown, and its hide then waits for an
//   UnmapNotify the server never sends for a window that is gone: the process hung there (and SDL
//   turns SIGTERM into a quit event, so only kill -9 ended it). So a lost window is left as it is.
std::atomic<unsigned long> g_xWindow{0};
std::atomic<bool> g_xWindowLost{false};
XErrorHandler g_previousXHandler = nullptr;
XErrorHandler (*g_setXHandler)(XErrorHandler) = nullptr;

int OnXError(Display* display, XErrorEvent* e) {
  const unsigned long window = g_xWindow.load();
  // A request about a window already gone may also name it as 0 (SDL translating the coordinates
  // of an event that came with it): BadWindow while ours is open is ours.
  if (window != 0 && (e->resourceid == window || e->error_code == BadWindow)) {
    g_xWindowLost = true;
    return 0;
  }
  return g_previousXHandler ? g_previousXHandler(display, e) : 0;
}

void WatchXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);  // kept loaded past SDL_Quit
  if (!x11) return;
  g_setXHandler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  if (!g_setXHandler) return;
  g_xWindowLost = false;
  g_xWindow = info.info.x11.window;
  g_previousXHandler = g_setXHandler(OnXError);
}

// After SDL_Quit, whose closing of the display still reports errors about the window.
void UnwatchXWindow() {
  if (!g_setXHandler || g_xWindow == 0) return;
  g_setXHandler(g_previousXHandler);
  g_xWindow = 0;
}

#endif

}  // namespace

GameWindow::~GameWindow() { Close(); }

bool GameWindow::lost() const { return _window && g_xWindow != 0 && g_xWindowLost; }

bool GameWindow::Open(const WindowConfig& config, std::string& error) {
  Close();
  gl::DriverAllocations driver;
  _offscreen = config.offscreen;
  if (config.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to its offscreen or dummy driver; a window asked for is then
  // not shown to anyone, so say there is no display instead of running unseen.
  const char* videoDriver = SDL_GetCurrentVideoDriver();
  if (!config.offscreen && videoDriver &&
      (std::strcmp(videoDriver, "offscreen") == 0 || std::strcmp(videoDriver, "dummy") == 0)) {
    error = "no display";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!config.offscreen) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  _window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                             config.height, flags);
  if (!_window) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  _context = SDL_GL_CreateContext(_window);
  if (!_context) {
    error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
  if (!config.offscreen) WatchXWindow(_window);
  _vsync = !config.offscreen && config.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (config.offscreen) SDL_GL_SetSwapInterval(0);
  return true;
}

void GameWindow::Close() {
  if (lost()) {
    // The X window is gone: any request about it would fail or, in SDL's hide, wait for ever. Its
    // context, SDL's record of it and the display connection go with the process, which is ending
    // (the loop quits on a lost window); its X errors stay with OnXError until then.
    _context = nullptr;
    _window = nullptr;
    return;
  }
  gl::DriverAllocations driver;
  if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  _context = nullptr;
  if (_window) {
    SDL_DestroyWindow(_window);
    _window = nullptr;
    SDL_Quit();
    UnwatchXWindow();
  }
}

void GameWindow::Swap() {
  if (_window) SDL_GL_SwapWindow(_window);
}

Vec2 GameWindow::pixelSize() const {
  int w = 0, h = 0;
  if (_window) SDL_GL_GetDrawableSize(_window, &w, &h);
  return Vec2(w, h);
}

Vec2 GameWindow::windowSize() const {
  int w = 0, h = 0;
  if (_window) SDL_GetWindowSize(_window, &w, &h);
  return Vec2(w, h);
}

}  // namespace game
