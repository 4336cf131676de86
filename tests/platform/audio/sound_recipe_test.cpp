// Sound recipes: the same text renders the same samples on every load, the waves and sweeps sound
// where the text says, every bad value is reported with its file and pointer, and every shipped
// sound loads.

#include "platform/audio/sound_recipe.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_types.h"
#include "platform/assets/content.h"
#include "platform/audio/audio_test_support.h"
#include "platform/core/log.h"
#include "platform/prefs/temp_folder.h"

namespace game::test {
namespace {

// The layers end at 0.2, 0.15, 0.15 and 0.3 s, so the last one sets the length. Together they
// cover the four non-sine waves, a sweep, low-pass, vibrato and envelope settings, so a step that
// gives varying results shows up in the comparison of two renders.
constexpr const char* kLayered = R"({"seed": 9, "layers": [
  {"wave": "Square", "frequency": 440, "frequencyEnd": 880, "duration": 0.2, "duty": 0.3, "lowpass": 3000},
  {"wave": "Noise", "start": 0.05, "duration": 0.1, "lowpass": 2000, "gain": 0.5},
  {"wave": "Saw", "frequency": 220, "duration": 0.15, "vibratoHz": 6, "vibratoCents": 40, "decay": 0.05, "sustain": 0.5},
  {"wave": "Triangle", "start": 0.1, "frequency": 660, "duration": 0.2, "attack": 0.05, "release": 0.1}]})";

TEST(SoundRecipeTest, RendersTheSameSamplesOnEveryLoad) {
  const Sound first = SoundFromRecipe("Layered", kLayered);
  const Sound second = SoundFromRecipe("Layered", kLayered);
  ASSERT_TRUE(first.samples);
  ASSERT_TRUE(second.samples);
  // Compares the sample values exactly, without a tolerance; the pointers are dereferenced because
  // the two loads may hold separate buffers.
  EXPECT_EQ(*first.samples, *second.samples);
  // The triangle starts at 0.1 s and lasts 0.2 s, which makes 0.3 s or 14400 samples at 48 kHz.
  EXPECT_EQ(first.samples->size(), static_cast<std::size_t>(0.3 * kAudioSampleRate)) << "to the end of the last layer";
  EXPECT_GT(Rms(*first.samples), 0.05);
  // Looks for the largest magnitude, so that a negative peak counts as well. Four layers overlap
  // in part, and their sum still has to stay within ±1.
  const auto peak = std::max_element(first.samples->begin(), first.samples->end(),
                                     [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_LE(std::abs(*peak), 1.0f);
}

TEST(SoundRecipeTest, TheSeedChangesTheNoiseAndNothingElse) {
  const Sound a = SoundFromRecipe("A", R"({"seed": 1, "layers": [{"wave": "Noise", "duration": 0.05}]})");
  const Sound b = SoundFromRecipe("B", R"({"seed": 2, "layers": [{"wave": "Noise", "duration": 0.05}]})");
  const Sound tone1 = SoundFromRecipe("T1", R"({"seed": 1, "layers": [{"duration": 0.05}]})");
  const Sound tone2 = SoundFromRecipe("T2", R"({"seed": 2, "layers": [{"duration": 0.05}]})");
  EXPECT_NE(*a.samples, *b.samples);
  EXPECT_GT(Rms(*a.samples), 0.3);
  // These recipes name neither wave nor frequency and so render the defaults. Equal samples under
  // different seeds show that the default wave draws no random numbers.
  EXPECT_EQ(*tone1.samples, *tone2.samples);
}

TEST(SoundRecipeTest, WavesSoundAtTheirFrequencyAndSweepsMoveIt) {
  struct Case {
    const char* label;
    const char* json;
    // The sweep figures are averages of a glide that rises by equal ratios in equal times. From
    // 400 to 1600 Hz, 400 · 4^s averages about 461 Hz over the first fifth and 1397 Hz over the
    // last. A glide in a straight line would average 520 Hz at the start, outside the 8 % allowed
    // around 460.
    double hzStart, hzEnd;  // over the first and the last fifth
  } cases[] = {
      {"sine", R"({"layers": [{"wave": "Sine", "frequency": 1000, "duration": 0.5}]})", 1000, 1000},
      {"square", R"({"layers": [{"wave": "Square", "frequency": 500, "duration": 0.5}]})", 500, 500},
      {"triangle", R"({"layers": [{"wave": "Triangle", "frequency": 750, "duration": 0.5}]})", 750, 750},
      {"rising sweep", R"({"layers": [{"frequency": 400, "frequencyEnd": 1600, "duration": 0.5}]})", 460, 1400},
      {"falling sweep", R"({"layers": [{"frequency": 1600, "frequencyEnd": 400, "duration": 0.5}]})", 1400, 460},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Sound s = SoundFromRecipe(c.label, c.json);
    ASSERT_TRUE(s.samples);
    const std::span<const float> all(*s.samples);
    // A fifth of 0.5 s is 0.1 s: long enough to count many crossings, short enough that a sweep
    // has not moved far.
    const std::size_t fifth = all.size() / 5;
    EXPECT_NEAR(ZeroCrossingHz(all.first(fifth)), c.hzStart, c.hzStart * 0.08);
    EXPECT_NEAR(ZeroCrossingHz(all.last(fifth)), c.hzEnd, c.hzEnd * 0.08);
  }
}

// A square wave keeps a constant magnitude, so its Rms follows the envelope closely. The release
// lies inside the duration, as the length in the first test shows: here it takes the last 0.05 of
// the 0.2 s.
TEST(SoundRecipeTest, TheEnvelopeStartsAndEndsInSilence) {
  const Sound s = SoundFromRecipe(
      "Env", R"({"layers": [{"wave": "Square", "frequency": 300, "duration": 0.2, "attack": 0.02, "release": 0.05}]})");
  const std::span<const float> all(*s.samples);
  EXPECT_LT(Rms(all.first(48)), 0.05) << "the first millisecond is still rising";
  EXPECT_LT(Rms(all.last(48)), 0.05) << "the last millisecond has faded";
  // From 0.1 to 0.11 s the attack is long over and the release, from 0.15 s, has not begun.
  EXPECT_GT(Rms(all.subspan(all.size() / 2, 480)), 0.7);
}

struct BadRecipe {
  const char* label;
  const char* json;
  // Whole lines, in the order the loader reports them, which is not the order of the JSON text: a
  // bad layer field comes before a bad voices count even where voices is written first.
  std::vector<const char*> errors;
};

// A layer's end is start plus duration: 8 + 3 = 11 s passes the 10 s limit, and the duration gets
// the blame because a start of 8 is allowed by itself.
TEST(SoundRecipeTest, EveryBadValueIsReportedWithItsFileAndPointer) {
  const BadRecipe cases[] = {
      {"no layers", R"({"layers": []})", {"sounds/Bad.json#/layers: a sound needs at least one layer"}},
      {"not an object",
       R"([1, 2])",
       {"sounds/Bad.json: expected a sound recipe {\"layers\": [...]}, got an array of 2"}},
      {"misspelt wave",
       R"({"layers": [{"wave": "Sqare"}]})",
       {"sounds/Bad.json#/layers/0/wave: expected one of Sine, Square, Triangle, Saw, Noise, got the string "
        "\"Sqare\""}},
      {"unknown field and a bad value in one recipe",
       R"({"voices": 0, "layers": [{"duraton": 0.1}]})",
       {"sounds/Bad.json#/layers/0/duraton: unknown field \"duraton\"",
        "sounds/Bad.json#/voices: expected 1 to 16 voices, got the number 0"}},
      {"out of range",
       R"({"volume": 2, "layers": [{"duration": 0}, {"frequency": 30000, "sustain": 1.5, "start": -1, "duty": 1}]})",
       {"sounds/Bad.json#/volume: expected a volume in [0, 1], got the number 2.0",
        "sounds/Bad.json#/layers/0/duration: expected a duration above 0 seconds, got the number 0.0",
        "sounds/Bad.json#/layers/1/start: expected a start from 0 to 10 seconds, got the number -1.0",
        "sounds/Bad.json#/layers/1/frequency: expected a frequency in (0, 20000] Hz, got the number 30000.0",
        "sounds/Bad.json#/layers/1/duty: expected a duty in [0.05, 0.95], got the number 1.0",
        "sounds/Bad.json#/layers/1/sustain: expected a sustain level in [0, 1], got the number 1.5"}},
      {"too long",
       R"({"layers": [{"start": 8, "duration": 3}]})",
       {"sounds/Bad.json#/layers/0/duration: expected a layer ending within 10 seconds, got the number 3.0"}},
      // A start beyond a float is the reader's error at the start itself; a late one blames the start,
      // not the duration.
      {"start beyond a float",
       R"({"layers": [{"start": 1e39, "duration": 0.1}]})",
       {"sounds/Bad.json#/layers/0/start: expected a finite number within ±3.4e38, got the number 1e+39"}},
      {"start far too late",
       R"({"layers": [{"start": 1e30, "duration": 0.1}]})",
       {"sounds/Bad.json#/layers/0/start: expected a start from 0 to 10 seconds, got the number 1e+30"}},
  };
  for (const BadRecipe& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture log;
    Assets assets;
    ContentErrors errors;
    AssetLoadContext context(assets, errors, "sounds/Bad.json");
    // One bad value is enough to get no sound at all, yet loading goes on through the other fields
    // so that one run reports all the errors a case lists.
    EXPECT_EQ(LoadSound(Json::parse(c.json), "Bad", "", context), nullptr);
    std::vector<std::string> lines;
    for (const ContentError& e : errors.all()) lines.push_back(e.Line());
    // The expected texts become std::string first, so that the comparison is by content and not by
    // pointer.
    EXPECT_EQ(lines, std::vector<std::string>(c.errors.begin(), c.errors.end()));
  }
}

TEST(SoundRecipeTest, TheContentCheckNamesABadRecipeAndAMissingSound) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "sounds");
  std::filesystem::create_directories(dir / "templates");
  std::filesystem::create_directories(dir / "scenes");
  // The project, its scene and Good.json are valid, so the two errors counted at the end can only
  // come from Broken.json and Boom.json.
  WriteFile(dir / "project.json", R"({"layers": ["Default"], "tags": [], "firstScene": "main"})");
  WriteFile(dir / "scenes" / "main.json", R"({"name": "main", "children": []})");
  WriteFile(dir / "sounds" / "Good.json", R"({"layers": [{"duration": 0.1}]})");
  WriteFile(dir / "sounds" / "Broken.json", R"({"layers": [{"wave": "Noise", "lowpass": -5}]})");
  WriteFile(dir / "templates" / "Boom.json",
            R"({"components": [{"type": "SoundCues", "onEnable": "sound:Good",
                "cues": [{"name": "Death", "sound": "sound:Boom"}]}]})");
  RegisterAllTypes();
  LogCapture log;
  Assets assets;
  std::FILE* out = std::tmpfile();
  // The result is a status and not a count: it is 1 although two errors are found.
  EXPECT_EQ(CheckContent(dir.path, out, assets), 1);
  // The report was written through this same handle, so the position has to go back to the start
  // before reading.
  std::rewind(out);
  std::string text(4096, '\0');
  // Cuts the buffer to the bytes really read. A report longer than 4096 bytes would lose its end,
  // and the summary line with it.
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  EXPECT_NE(text.find("sounds/Broken.json#/layers/0/lowpass: expected 0 (none) or a cut-off in (0, 20000] Hz, got "
                      "the number -5"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("templates/Boom.json#/components/0/cues/0/sound: no sound named \"Boom\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("content: 2 errors"), std::string::npos) << text;
}

TEST(SoundRecipeTest, EveryShippedSoundLoadsShortAndAudible) {
  RegisterAllTypes();
  LogCapture log;
  Assets& assets = Assets::Get();  // with the game's kinds too
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR, assets)) << "see the log";
  const auto sounds = assets.FindAll<Sound>();
  // Without a minimum count, the loop below would pass on an empty list.
  EXPECT_GE(sounds.size(), 16u);
  for (const auto& s : sounds) {
    SCOPED_TRACE(s.name());
    ASSERT_TRUE(s->samples);
    // The limit is 2 s, or 96000 samples.
    EXPECT_LT(s->samples->size(), static_cast<std::size_t>(2 * kAudioSampleRate)) << "an effect, not a tune";
    EXPECT_GT(Rms(*s->samples), 0.02);
  }
}

}  // namespace
}  // namespace game::test
