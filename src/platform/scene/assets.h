#pragma once
// Where the game's data files are: beside the executable, never a path of
// the machine it was built on.

#include <string>

namespace Assets {

// The first of: $ORCHARD_ASSETS; <exe dir>/assets (the build tree);
// <exe dir>/../share/orchard/assets (an install); <exe dir>/../assets (test
// and benchmark programs one folder down in the build tree). Looked up once.
const std::string& Dir();
// A file under it: Path("sprites/cherry.svg").
std::string Path(const std::string& relative);

}  // namespace Assets
