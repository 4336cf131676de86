#pragma once
// MainUi: the root of the user interface, a holder of the screens and panels that the level flow,
// the teleport and the store show and hide.

#include "level/i_store_screen.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_widgets.h"
#include "teleport/i_aim_screen.h"

namespace game {

class LoseUi;
class VictoryUi;

class MainUi : public Behaviour, public IAimScreen {
 public:
  void HideTutorHint() override {
    if (TutorUi) TutorUi->SetActive(false);
  }
  const Canvas* AimCanvas() const override { return gameObject().GetComponentInParent<Canvas>(); }
  void Fields(FieldVisitor& v) override;

  Ref<game::LoseUi> LoseUi;   // shown on a loss, hidden at every level load
  Ref<VictoryUi> WinUi;       // shown by the exit, hidden at every level load
  Ref<IStoreScreen> StoreUi;  // the store screen (StoreLogic::Of gives it its type)
  Ref<GameObject> TutorUi;    // the tutorial hint: shown when the first level loads
  Ref<GameObject> GameUi;     // the in-game panel
  Ref<Text> LevelHint;        // a tutorial level's one-line lesson; shown and hidden by its TutorArrows
};

}  // namespace game
