#pragma once
// AnimationCurve lives in platform/core/ (particles and animation both use it); this forwards for
// code written against the old place.
#include "platform/core/animation_curve.h"  // IWYU pragma: export
