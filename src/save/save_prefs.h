#pragma once
// SavePrefs: the game's integer counters in the preference store (coin balance, level progress,
// levels won, tutorial flag), and the coin label. Every read and write goes straight to the store;
// a key the store does not hold reads as the counter's default, and reading never writes.

#include <string_view>

#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class SavePrefs : public Behaviour {
 public:
  static constexpr std::string_view kMoneyKey = "Money";
  static constexpr std::string_view kLevelsProgressKey = "LevelsProgress";
  static constexpr std::string_view kLevelsTextKey = "LevelsText";
  static constexpr std::string_view kTutorPassedKey = "TutorPassed";

  static inline Ref<SavePrefs> Instance;

  void Fields(FieldVisitor& v) override { v("MoneyText", MoneyText); }

  // Coin balance, 100 when never stored; a negative stored value reads as 0 (and is logged as an
  // error). Setting it stores the value, then shows it on the registered instance's coin label.
  // Callers add and take with SaturatingAdd/SaturatingSub, so the balance never wraps.
  static int Money();
  static void SetMoney(int value);
  // Index, from 0, of the level to load; 0 when never stored.
  static int LevelsProgress();
  static void SetLevelsProgress(int value);
  // Number of levels won so far; 0 when never stored.
  static int LevelsText();
  static void SetLevelsText(int value);
  // Stored like the others; 0 when never stored.
  static int TutorPassed();
  static void SetTutorPassed(int value);

  void Awake() override;
  void Start() override;

  Ref<Text> MoneyText;
};

}  // namespace game
