#include "platform/app/render_scale_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace game {
namespace {

constexpr double kBudget = 1000.0 / 60.0;

// A GPU whose frame costs `fixedMs` of CPU plus `pixelMs(second)` at full scale, shrinking with the
// pixel count, each frame off by up to +-noise (a fraction), from a fixed seed.
struct LoadRun {
  double fixedMs = 2;
  std::function<double(double second)> pixelMs;
  double noise = 0.1;
  int seconds = 60;
  // With mayDropShadows, blob shadows make the pixels cost this fraction of the shadow map's.
  bool mayDropShadows = false;
  double blobShare = 0.6;
  // What drawing a scaled image to the screen costs, at any scale below 1 (none at 1).
  double stretchMs = 0;

  struct Result {
    std::vector<float> scaleAt;  // per frame
    std::vector<bool> blobAt;
    std::vector<double> frameMs;
    int changesAfter(int frame) const {
      int n = 0;
      for (std::size_t i = static_cast<std::size_t>(frame) + 1; i < scaleAt.size(); ++i)
        n += scaleAt[i] != scaleAt[i - 1];
      return n;
    }
    double medianFrameMsAfter(int frame) const {
      return Percentile(std::vector<double>(frameMs.begin() + frame, frameMs.end()), 0.5);
    }
  };

  Result Go() const {
    RenderScaleController::Settings settings;
    settings.mayDropShadows = mayDropShadows;
    RenderScaleController controller(1.0f, settings);
    Result r;
    unsigned seed = 12345;
    for (int f = 0; f < seconds * 60; ++f) {
      seed = seed * 1664525u + 1013904223u;
      const double jitter = 1 + noise * ((seed >> 8) / double(1 << 24) * 2 - 1);
      const float s = controller.scale();
      FrameTimes t;
      t.simMs = 0.5 * fixedMs;
      t.submitMs = 0.5 * fixedMs;
      t.gpuWaitMs = pixelMs(f / 60.0) * s * s * jitter * (controller.blobShadows() ? blobShare : 1.0);
      if (s < 1) t.gpuWaitMs += stretchMs * jitter;
      r.scaleAt.push_back(s);
      r.blobAt.push_back(controller.blobShadows());
      r.frameMs.push_back(t.totalMs());
      controller.Add(t);
    }
    return r;
  }
};

TEST(RenderScaleController, SettlesUnderTheBudgetAndStaysPut) {
  const struct {
    const char* what;
    double pixelMs;
    float expectMin, expectMax;
  } cases[] = {
      {"fast GPU keeps full scale", 6, 1.0f, 1.0f},
      {"slow GPU: 28 ms at full scale", 28, 0.6f, 0.8f},
      {"very slow GPU stops at the lowest scale", 200, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun run;
    run.pixelMs = [&](double) { return c.pixelMs; };
    const auto r = run.Go();
    // Picked within the first second, then at most one correction, and nothing in the last 40 s.
    EXPECT_LE(r.changesAfter(60), 1);
    EXPECT_EQ(r.changesAfter(20 * 60), 0);
    EXPECT_GE(r.scaleAt.back(), c.expectMin);
    EXPECT_LE(r.scaleAt.back(), c.expectMax);
    if (c.pixelMs < 100) {
      EXPECT_LT(r.medianFrameMsAfter(60), kBudget * 0.9);
    }
  }
}

TEST(RenderScaleController, StepsDownWhenTheLoadRisesAndBackUpSlowlyWhenItFalls) {
  LoadRun run;
  run.seconds = 90;
  // 10 ms until 20 s, 30 ms until 50 s, then 10 ms again.
  run.pixelMs = [](double t) { return t < 20 || t >= 50 ? 10.0 : 30.0; };
  const auto r = run.Go();
  EXPECT_EQ(r.scaleAt[19 * 60], 1.0f);
  // Within two seconds of the rise the frame is back under the budget.
  EXPECT_LT(r.scaleAt[22 * 60], 0.85f);
  EXPECT_LT(Percentile(std::vector<double>(r.frameMs.begin() + 23 * 60, r.frameMs.begin() + 50 * 60), 0.5),
            kBudget * 0.9);
  // After the fall it climbs back in small steps, never by more than one step at a time.
  EXPECT_EQ(r.scaleAt.back(), 1.0f);
  for (std::size_t i = 50 * 60 + 1; i < r.scaleAt.size(); ++i) EXPECT_LE(r.scaleAt[i] - r.scaleAt[i - 1], 0.051f);
}

// Allowed to, a slow frame gives up the shadow map before any resolution, once and for good.
TEST(RenderScaleController, TradesTheShadowMapForBlobsBeforeTheResolution) {
  const struct {
    const char* what;
    double pixelMs;
    bool blob;
    float scaleMin, scaleMax;
  } cases[] = {
      {"fast GPU keeps the map and full scale", 6, false, 1.0f, 1.0f},
      {"blobs alone bring 18 ms under the budget", 18, true, 1.0f, 1.0f},
      {"40 ms needs blobs and a lower scale", 40, true, 0.6f, 0.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun run;
    run.mayDropShadows = true;
    run.pixelMs = [&](double) { return c.pixelMs; };
    const auto r = run.Go();
    EXPECT_EQ(r.blobAt.back(), c.blob);
    EXPECT_GE(r.scaleAt.back(), c.scaleMin);
    EXPECT_LE(r.scaleAt.back(), c.scaleMax);
    EXPECT_LT(r.medianFrameMsAfter(2 * 60), kBudget * 0.9);
    // Decided within the first two seconds, and the map never comes back.
    for (std::size_t i = 1; i < r.blobAt.size(); ++i) EXPECT_FALSE(r.blobAt[i - 1] && !r.blobAt[i]);
    EXPECT_EQ(r.changesAfter(20 * 60), 0);
    if (c.blob) {
      EXPECT_TRUE(r.blobAt[2 * 60]);
    }
  }
  // Not allowed to, the same 18 ms load is met with the resolution alone.
  LoadRun run;
  run.pixelMs = [](double) { return 18.0; };
  const auto r = run.Go();
  EXPECT_FALSE(r.blobAt.back());
  EXPECT_LT(r.scaleAt.back(), 1.0f);
}

// A lower scale stays only when its frames, stretch included, are faster than full scale's.
TEST(RenderScaleController, KeepsALowerScaleOnlyWhenItMadeFramesFaster) {
  const struct {
    const char* what;
    double pixelMs, stretchMs;
    bool mayDropShadows;
    float scaleMin, scaleMax;
  } cases[] = {
      {"a stretch dearer than the pixels saved: back to full scale", 16, 14, false, 1.0f, 1.0f},
      {"after blobs, the same: blobs at full scale", 30, 14, true, 1.0f, 1.0f},
      {"a cheap stretch: the lower scale stays", 28, 1, false, 0.6f, 0.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRun run;
    run.mayDropShadows = c.mayDropShadows;
    run.blobShare = 0.5;
    run.stretchMs = c.stretchMs;
    run.pixelMs = [&](double) { return c.pixelMs; };
    const auto r = run.Go();
    EXPECT_GE(r.scaleAt.back(), c.scaleMin);
    EXPECT_LE(r.scaleAt.back(), c.scaleMax);
    EXPECT_EQ(r.blobAt.back(), c.mayDropShadows);
    // One trial at most (down, and back), then settled: the trial is not taken again and again.
    EXPECT_LE(r.changesAfter(0), 2);
    EXPECT_EQ(r.changesAfter(5 * 60), 0);
    const double fullScaleMs = run.fixedMs + c.pixelMs * (c.mayDropShadows ? run.blobShare : 1.0);
    EXPECT_LT(r.medianFrameMsAfter(5 * 60), fullScaleMs * 1.03);
  }
}

// A scale that did not help is tried again when the load grows: then the pixels outweigh the stretch.
TEST(RenderScaleController, TriesALowerScaleAgainWhenTheLoadGrows) {
  LoadRun run;
  run.seconds = 50;
  run.stretchMs = 14;
  run.pixelMs = [](double t) { return t < 20 ? 16.0 : 60.0; };
  const auto r = run.Go();
  EXPECT_EQ(r.scaleAt[19 * 60], 1.0f);
  EXPECT_LT(r.scaleAt.back(), 1.0f);
  EXPECT_LT(r.medianFrameMsAfter(30 * 60), 0.8 * (run.fixedMs + 60.0));
  EXPECT_EQ(r.changesAfter(30 * 60), 0);
}

// A load right at the edge of a step with noisy frames must not flip between two scales.
TEST(RenderScaleController, ANoisyLoadAtTheEdgeDoesNotPump) {
  for (double pixelMs : {14.0, 16.0, 18.0, 21.0}) {
    SCOPED_TRACE(pixelMs);
    LoadRun run;
    run.noise = 0.3;
    run.seconds = 120;
    run.pixelMs = [&](double) { return pixelMs; };
    const auto r = run.Go();
    EXPECT_LE(r.changesAfter(60), 2);
    EXPECT_EQ(r.changesAfter(30 * 60), 0);
  }
}

}  // namespace
}  // namespace game
