#pragma once
// Moved to tests/support/temp_folder.h; this forwards for tests written against the old place.
#include "support/temp_folder.h"  // IWYU pragma: export
