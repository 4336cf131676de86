#pragma once
// Screenshot tool: on "k" (or CaptureScreenshot()) renders this object's camera into an off-screen
// image and writes it as PNG, JPEG, raw RGB or PPM on a background thread; holding "v" captures
// every frame. Files are numbered and never replace an existing file.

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

 private:
  struct Writer;
  void SetUpFolder(int width, int height);
  std::vector<std::shared_ptr<Writer>> _writers;
};

template <>
struct EnumNames<ScreenShot::Format> {
  static constexpr std::pair<ScreenShot::Format, const char*> values[] = {
      {ScreenShot::Format::RAW, "RAW"}, {ScreenShot::Format::JPG, "JPG"}, {ScreenShot::Format::PNG, "PNG"},
      {ScreenShot::Format::PPM, "PPM"}};
};

}  // namespace game
