#pragma once
// Screenshot tool: on "k" (or CaptureScreenshot()) renders this object's camera into an off-screen
// image and writes it as PNG, JPEG, raw RGB or PPM on a background thread; holding "v" captures
// every frame. Files are numbered and never replace an existing file. Each is written under a
// temporary name and takes its own name only when complete, so a killed run leaves no truncated
// picture. Captures stop, with one log line, once this run's pictures pass `diskBudgetMB` or the
// disk has less than `minFreeDiskMB` left. A headless run renders nothing and captures nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/game_object.h"

namespace game {

class RenderTexture;

class ScreenShot : public Behaviour {
 public:
  enum class Format { RAW = 0, JPG = 1, PNG = 2, PPM = 3 };
  struct CaptureRect {
    float x = 0, y = 0, width = 0, height = 0;
  };

  ScreenShot() = default;
  // A copy starts with no render target, image or pending writes of its own.
  ScreenShot(const ScreenShot& other);
  ~ScreenShot() override;

  void Fields(FieldVisitor& v) override;
  void Update() override;
  void OnApplicationQuit() override { FinishWrites(); }
  void OnDestroy() override { FinishWrites(); }

  // Requests a capture in the next frame.
  void CaptureScreenshot() { captureScreenshot = true; }
  // The next free file name "{folder}/screen_{W}x{H}_{N}.{ext}"; advances counter.
  std::string uniqueFilename(int width, int height);
  // Waits for every write started so far (at quit, and in tests).
  void FinishWrites();
  bool InvokeMethod(std::string_view method, const std::string& argument) override;

  int captureWidth = 1920;
  int captureHeight = 1080;
  Ref<GameObject> hideSceneItem;
  bool optimizeForManyScreenshots = true;
  Format format = Format::PPM;
  std::string folder;
  CaptureRect rect;
  std::shared_ptr<RenderTexture> renderTexture;
  std::vector<std::uint8_t> screenShot;  // RGB8, rows as the host's image buffer holds them
  int counter = 0;
  bool captureScreenshot = false;
  bool captureVideo = false;
  int diskBudgetMB = 1024;  // pictures this run may write in all
  int minFreeDiskMB = 512;  // captures stop when the disk has less free space
  // The largest capture side in pixels; larger authored sizes are clamped to it.
  static constexpr int kMaxCaptureSide = 8192;
  // Bytes of the pictures started this run.
  std::uint64_t bytesWritten() const { return _bytesWritten; }

 private:
  struct Writer;
  void SetUpFolder(int width, int height);
  // False, logging why once until the keys are let go, when a capture of `bytes` may not be written.
  bool MayWrite(std::size_t bytes);
  std::uint64_t _bytesWritten = 0;
  bool _refusalLogged = false;
  std::vector<std::shared_ptr<Writer>> _writers;
};

template <>
struct EnumNames<ScreenShot::Format> {
  static constexpr std::pair<ScreenShot::Format, const char*> values[] = {{ScreenShot::Format::RAW, "RAW"},
                                                                          {ScreenShot::Format::JPG, "JPG"},
                                                                          {ScreenShot::Format::PNG, "PNG"},
                                                                          {ScreenShot::Format::PPM, "PPM"}};
};

}  // namespace game
