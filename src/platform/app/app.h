#pragma once
// The window loop: opens the window (or the off-screen surface), installs the renderer's GL back end,
// feeds SDL or scripted input into the world and steps it once per displayed frame.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/render/renderer.h"

namespace game {

class FrameDriver;
class World;

struct AppConfig {
  bool offscreen = false;         // SDL's offscreen driver; frames are a fixed 1/60 s
  int width = 540, height = 960;  // pixels
  bool fullscreen = false;
  long frames = -1;               // frames to run; -1: until the window closes
  std::string screenshot;         // PNG of the last frame; empty: none
  std::string inputScript;        // scripted input file; empty: SDL input only
  bool stats = false;             // print frame-time statistics as the last line
  bool flat = false;              // lighting and shadows off
  bool unpaced = false;           // frames one after another: no display sync, no sleep (timing runs)
  // 3D resolution as a fraction of the window's (the starting one when automatic), and whether it
  // follows the frame times (RenderScaleController).
  float renderScale = 1;
  bool autoRenderScale = false;
  // Shadows, and whether slow frames may trade the shadow map for blob shadows (in the web build
  // blobs from the start) — the render-scale controller decides, before it lowers the scale.
  ShadowQuality shadows = ShadowQuality::Map;
  bool autoShadows = false;
  float safeTop = 0, safeBottom = 0;  // safe-area insets, reference pixels
  // The content folder (for the textures and the UI's font); empty: the asset registry's. Given
  // when the content is still loading on another thread while the window opens.
  std::filesystem::path assetsDir;
  FrameDriver* driver = nullptr;       // takes part in every frame (bot, recorder, replay); not owned
  std::function<void()> onBackground;  // the app goes to the background (its frames stop); may be empty
};

// Runs `world` in a window until it closes or `frames` have run; `loadScene` fills the world once
// the renderer is ready and returns false when the game cannot start. Returns the process exit
// code: 0, 1 when no window, context or scene can be had, 2 for a bad input script. In the web
// build the browser runs the frames and a successful start does not return.
int RunApp(World& world, const AppConfig& config, const std::function<bool(World&)>& loadScene);

}  // namespace game
