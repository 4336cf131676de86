#include "platform/app/render_scale_controller.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

// The median, reordering `v` (no copy: the controller runs every frame and allocates nothing).
double MedianInPlace(std::vector<double>& v) {
  if (v.empty()) return 0;
  auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

}  // namespace

RenderScaleController::RenderScaleController(float startScale, const Settings& settings)
    : _settings(settings), _scale(0) {
  for (auto* v : {&_total, &_pixel, &_fixed}) v->reserve(static_cast<std::size_t>(settings.windowFrames));
  _scale = Quantize(startScale);
}

float RenderScaleController::Quantize(float s) const {
  const float q = std::floor(s / _settings.step + 1e-3f) * _settings.step;
  return std::clamp(q, _settings.minScale, _settings.maxScale);
}

// The scale at which the frame takes `targetMs`, when the part `pixelMs` grows with the pixels
// (the square of the scale) and `fixedMs` does not.
float RenderScaleController::Estimate(double pixelMs, double fixedMs, double targetMs) const {
  if (pixelMs <= 0) return _settings.maxScale;
  const double room = std::max(targetMs - fixedMs, 0.0);
  return static_cast<float>(_scale * std::sqrt(room / pixelMs));
}

// A lower scale counts as faster only below this share of the frame before it: a smaller gain is
// within a window's noise, and not worth a softer picture.
constexpr double kKeepBelowShare = 0.97;
// Barred lower scales are tried again once the frames have grown this much slower: well beyond
// how much a level's busy and quiet moments differ, so only a real change of load retries.
constexpr double kRetryAboveShare = 1.5;

void RenderScaleController::SetScale(float s) {
  s = Quantize(s);
  if (s == _scale) return;
  _scale = s;
  _windowsSinceChange = 0;
  _headroomWindows = 0;
}

// Lowers the scale on trial, remembering what the frames took before.
void RenderScaleController::StepDown(float s, double medianMs) {
  const float before = _scale;
  SetScale(std::max(s, _floorScale));
  if (_scale == before) return;
  _trialFrom = before;
  _trialFromMs = medianMs;
}

// Keeps the lower scale when its frames are faster than before the step; otherwise steps back and
// bars the scales below.
void RenderScaleController::JudgeStepDown(double medianMs) {
  const float from = _trialFrom;
  _trialFrom = 0;
  if (medianMs < kKeepBelowShare * _trialFromMs) return;
  _floorScale = from;
  _floorMs = _trialFromMs;
  SetScale(from);
  ++_changes;
}

float RenderScaleController::Add(const FrameTimes& frame) {
  if (++_frames <= _settings.skipFrames) return _scale;
  _total.push_back(frame.totalMs());
  _pixel.push_back(frame.gpuWaitMs);
  _fixed.push_back(frame.simMs + frame.submitMs);
  if (static_cast<int>(_total.size()) >= _settings.windowFrames) {
    Decide();
    for (auto* v : {&_total, &_pixel, &_fixed}) v->clear();
  }
  return _scale;
}

// Gives up the shadow map, once; true when it did (the next windows measure the new frames).
bool RenderScaleController::DropShadows() {
  if (!_settings.mayDropShadows || _blobShadows) return false;
  _blobShadows = true;
  _windowsSinceChange = 0;
  _headroomWindows = 0;
  return true;
}

void RenderScaleController::Decide() {
  const double medianMs = MedianInPlace(_total);
  const double pixelMs = MedianInPlace(_pixel), fixedMs = MedianInPlace(_fixed);
  const double budget = _settings.budgetMs;
  if (!_picked) {
    // The starting pick aims at 80% of the budget, and may go up as well as down. A scale below
    // the current one is first tried with blob shadows, measured afresh in the next window.
    const float pick = Estimate(pixelMs, fixedMs, 0.8 * budget);
    if (Quantize(pick) < _scale && DropShadows()) return;
    _picked = true;
    if (Quantize(pick) < _scale)
      StepDown(pick, medianMs);
    else
      SetScale(pick);
    return;
  }
  if (_barredFor > 0 && --_barredFor == 0) _barredScale = 2;
  // A trial is judged on the first window at the new scale, so that a step that made frames
  // slower shows for half a second only (the median overlooks its first frame or two).
  if (_trialFrom > 0) return JudgeStepDown(medianMs);
  // The first window after a change still holds frames of the old size.
  if (++_windowsSinceChange < 2) return;
  if (_floorScale > 0 && medianMs > kRetryAboveShare * _floorMs) _floorScale = 0;
  if (medianMs > 0.9 * budget) {
    if (DropShadows()) return;
    if (_scale <= _floorScale) return;  // lower scales were tried here and did not help
    _barredScale = std::min(_barredScale, _scale);
    _barredFor = _settings.rememberWindows;
    const float down = std::min(Estimate(pixelMs, fixedMs, 0.8 * budget), _scale - _settings.step);
    const float before = _scale;
    StepDown(down, medianMs);
    _changes += _scale != before;
    return;
  }
  // Room to grow: the next step up, by the pixel count, would still take under 75% of the budget.
  const float up = _scale + _settings.step;
  const double growth = (up * up) / (_scale * _scale);
  _headroomWindows = fixedMs + pixelMs * growth < 0.75 * budget ? _headroomWindows + 1 : 0;
  if (_headroomWindows >= _settings.upWindows && up < _barredScale - 1e-4f && up <= _settings.maxScale + 1e-4f) {
    SetScale(up);
    ++_changes;
  }
}

}  // namespace game
