#pragma once
// RenderScaleController: picks the 3D scene's render scale from measured frame times, so the frame
// stays inside its budget on a slow GPU (or a software rasteriser) without the picture visibly
// breathing.
//
// - The first frames are skipped (shader variants compile, meshes upload); the next half second
//   picks the starting scale at once, assuming the GPU wait grows with the pixel count.
// - Then it looks at half-second windows: a window whose median busy time is over 90% of the
//   budget steps the scale down; only a long run of windows where one step up would still take
//   under 75% steps it up, one small step at a time, and never back to a scale that was too slow
//   in the last few seconds. Together this
//   makes a settled scale stay put instead of pumping between two sizes.
// - A lower scale is kept only when it made the frames faster: a lower scale adds the stretch of
//   the scaled image to the screen, which on a software rasteriser can cost more than the pixels
//   it saves. When the frames after a step down are not faster than the ones before it, the
//   scale steps back and nothing below it is tried again until the frames there grow half as
//   slow again as they were (the load changed, so the trade may have too).
// - When it may (Settings::mayDropShadows), a frame too slow first gives up the shadow map for
//   blob shadows, which cost a few percent instead of about two fifths of a lit frame, and only
//   then the resolution. That switch is made once and kept: switching back and forth would show.

#include <vector>

#include "platform/app/frame_stats.h"

namespace game {

class RenderScaleController {
 public:
  struct Settings {
    double budgetMs = 1000.0 / 60.0;
    float minScale = 0.5f, maxScale = 1.0f;
    float step = 0.05f;           // scales are multiples of this
    int skipFrames = 10;          // not measured at all
    int windowFrames = 30;        // one decision per window
    int upWindows = 4;            // windows with headroom in a row before a step up
    int rememberWindows = 20;     // how long a too-slow scale stays barred
    bool mayDropShadows = false;  // a slow frame turns the shadow map into blob shadows first
  };

  explicit RenderScaleController(float startScale = 1.0f) : RenderScaleController(startScale, Settings{}) {}
  RenderScaleController(float startScale, const Settings& settings);

  // Takes one frame's measured times; returns the scale for the next frame.
  float Add(const FrameTimes& frame);
  float scale() const { return _scale; }
  // Times the scale changed after the starting pick.
  int changes() const { return _changes; }
  // True once slow frames have traded the shadow map for blob shadows (never without
  // Settings::mayDropShadows).
  bool blobShadows() const { return _blobShadows; }

 private:
  void Decide();
  bool DropShadows();
  void SetScale(float s);
  void StepDown(float s, double medianMs);
  void JudgeStepDown(double medianMs);
  float Quantize(float s) const;
  float Estimate(double pixelMs, double fixedMs, double targetMs) const;

  Settings _settings;
  float _scale;
  int _frames = 0;
  bool _picked = false;
  std::vector<double> _total, _pixel, _fixed;  // this window's busy, GPU-wait and CPU times
  int _headroomWindows = 0;
  int _windowsSinceChange = 0;
  float _barredScale = 2;  // the smallest scale seen over budget lately; steps up stay below it
  int _barredFor = 0;      // windows left
  int _changes = 0;
  bool _blobShadows = false;
  // A step down on trial: the scale and the median frame before it, judged once the new frames
  // are measured.
  float _trialFrom = 0;
  double _trialFromMs = 0;
  // Scales below this one were tried and did not make frames faster, at _floorMs.
  float _floorScale = 0;
  double _floorMs = 0;
};

}  // namespace game
