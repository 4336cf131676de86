#pragma once
// RefusalHint: the word that answers a refused teleport near the marker, "Too far" or "Blocked",
// for the first few refusals of each kind in a run (a player who has read it twice knows it). It
// rises a little over the marker's place on the screen and fades. It stays on the screen and under
// the HUD's top panels: where the HUD would cover it over the marker (a refusal at the far end of
// the floor), it shows under the marker instead. Put it on a full-screen UI object; `Word` is the
// label's frame, anchored at the bottom-left of the canvas.

#include <array>
#include <string>

#include "platform/ui/ui_widgets.h"
#include "teleport/marker_tint.h"

namespace game {

class RefusalHint : public Behaviour {
 public:
  void Start() override;
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  // Shows the word for `why` (OutOfRange or Blocked) over the floor point `at`, unless that word
  // has been shown MaxShows times in this run already. True when it shows.
  bool Show(MarkerTint::State why, Vec3 at);
  // Times the word for `why` has been shown in this run.
  int shows(MarkerTint::State why) const;
  bool showing() const { return _left > 0; }

  Ref<UiRect> Word;     // the frame that moves
  Ref<Text> Label;      // its text
  Ref<Image> Backdrop;  // behind the text, fading with it
  std::string TooFarText = "Too far";
  std::string BlockedText = "Blocked";
  int MaxShows = 3;      // of each word, per run
  float Seconds = 1.3f;  // real seconds on the screen
  float Above = 110;     // reference pixels over the marker's point
  float Rise = 40;       // reference pixels it climbs while it shows
  float TopBand = 260;   // reference pixels under the top safe inset that the HUD's top panels take
  float Margin = 16;     // reference pixels kept from the screen's sides and bottom

 private:
  void Place(float t);

  std::array<int, 2> _shows{0, 0};  // too far, blocked
  float _left = 0;
  Vec3 _at{0, 0, 0};
  Rgba _labelColor{1, 1, 1, 1}, _backdropColor{0, 0, 0, 1};
};

}  // namespace game
