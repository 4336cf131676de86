/*
 * Checks a keyframe curve against values worked out by hand, then its reading from JSON and
 * writing back. The table of cases feeds one parameterized test, which builds a curve from the
 * keys and evaluates it at one time. The JSON tests judge a curve mostly by evaluating it too, so
 * they rely on the arithmetic that the table pins down.
 */
#include "platform/core/animation_curve.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/case_names.h"

namespace game {
namespace {

struct CurveCase {
  const char* what;
  // Each key is time, value, in-tangent, out-tangent. A segment uses the out-tangent of its left
  // key and the in-tangent of its right one.
  std::vector<Keyframe> keys;
  float t;
  float expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CurveCase.
void PrintTo(const CurveCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, MatchHandComputedHermite) {
  const CurveCase& c = GetParam();
  EXPECT_NEAR(AnimationCurve(c.keys).Evaluate(c.t), c.expected, 1e-5f) << c.what;
}

// Hermite on [a, b] with s = (t - a) / (b - a), d = b - a:
//   h00 = 2s³ - 3s² + 1, h10 = s³ - 2s² + s, h01 = -2s³ + 3s², h11 = s³ - s²
//   v = h00·va + h10·d·outA + h01·vb + h11·d·inB
INSTANTIATE_TEST_SUITE_P(
    Cases, CurveValues,
    ::testing::Values(
        CurveCase{"flat ease, quarter: h01(0.25) = 0.15625", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.25f, 0.15625f},
        CurveCase{"flat ease, middle", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.5f, 0.5f},
        CurveCase{"tangents, d = 2: 0.125·2·2 + 0.5·4", {{0, 0, 0, 2}, {2, 4, 0, 0}}, 1.0f, 2.5f},
        CurveCase{"tangents, s = 0.25: 0.140625·2·1 + 0.15625·3 + (-0.046875)·2·(-1)",
                  {{1, 0, 0, 1}, {3, 3, -1, 0}},
                  1.5f,
                  0.28125f + 0.46875f + 0.09375f},
        CurveCase{"linear keys give a line", {{0, 0, 1, 1}, {1, 1, 1, 1}}, 0.3f, 0.3f},
        CurveCase{"second segment of three", {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}, 1.5f, 0.5f},
        CurveCase{"before the first key: its value", {{0.5f, 2, 5, 5}, {1, 3, 0, 0}}, -10.0f, 2.0f},
        CurveCase{"after the last key: its value", {{0, 2, 5, 5}, {1, 3, 7, 7}}, 10.0f, 3.0f},
        CurveCase{"one key: constant", {{0.5f, 7, 1, 1}}, 0.9f, 7.0f}, CurveCase{"no keys: zero", {}, 0.5f, 0.0f},
        CurveCase{"keys given out of order are sorted", {{1, 1, 0, 0}, {0, 0, 0, 0}}, 0.25f, 0.15625f}),
    // Named after the text before the sum: "flat_ease_quarter".
    [](const ::testing::TestParamInfo<CurveCase>& p) {
      const std::string what = p.param.what;
      // Without a colon, find gives npos and the whole text is used. GoogleTest needs unique
      // names, so the text before the colon has to differ between cases.
      return test::TestNameOf(what.substr(0, what.find(':')));
    });

TEST(AnimationCurve, ReadsKeysFromJsonAndReportsWhereItIsWrong) {
  AnimationCurve curve;
  std::string error;
  ASSERT_TRUE(curve.FromJson(
      nlohmann::json::parse(R"({"keys": [{"time": 0, "value": 0, "outTangent": 2}, {"time": 2, "value": 4}]})"),
      &error))
      << error;
  // Tangents left out count as 0: 0.125·2·2 + 0.5·4 = 2.5, as in the table.
  EXPECT_NEAR(curve.Evaluate(1), 2.5f, 1e-5f);

  const std::pair<const char*, const char*> bad[] = {
      {R"({"keys": 3})", "/keys: expected an array"},
      {R"({"keys": [{"time": 0}]})", "/keys/0/value: missing"},
      {R"({"keys": [{"time": 0, "value": 1}, {"time": "x", "value": 1}]})", "/keys/1/time: expected a number"},
      {R"({"nokeys": []})", "/keys: missing"},
  };
  for (const auto& [text, expected] : bad) {
    error.clear();
    EXPECT_FALSE(curve.FromJson(nlohmann::json::parse(text), &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << " -> " << error;
    // A failed read leaves no keys, neither those of the earlier good read nor the valid first key
    // of the third case.
    EXPECT_TRUE(curve.keys.empty());
  }
}

TEST(AnimationCurve, JsonRoundTripKeepsValues) {
  const AnimationCurve a({{0, 0, 0, 1.5f}, {0.7f, 0.9f, 0.2f, 0.2f}, {1, 1, 0, 0}});
  AnimationCurve b;
  ASSERT_TRUE(b.FromJson(a.ToJson()));
  // 0.1 and 0.5 fall in the first segment, 0.8 in the second.
  for (float t : {0.1f, 0.5f, 0.8f}) EXPECT_FLOAT_EQ(a.Evaluate(t), b.Evaluate(t));
}

}  // namespace
}  // namespace game
