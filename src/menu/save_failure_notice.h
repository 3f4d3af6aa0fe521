#pragma once
// Tells the player, once a run, that what he does is not being kept: the
// store could not be opened on disk at start (a read-only folder, a file in
// the way), or a save could not be written (a full disk). A failed save is
// still tried again at the next save and at shutdown; the notice only makes
// sure the player knows, which a log line alone does not.

#include <string_view>

namespace SaveFailureNotice {

inline constexpr std::string_view LOCALIZE_KEY = "SaveFailed";

// The home screen's start-up: shows the notice at once when the store lives
// in memory, and from then on after the first save that fails.
void Install();

}  // namespace SaveFailureNotice
