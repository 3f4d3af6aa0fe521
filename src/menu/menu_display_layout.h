#pragma once
// The home screen's objects under the front safe-area panel: title, best
// score, the eleven avatar slots, start, settings, ranking, reward and delete.
// Objects carry the names of the fields that hold them.

#include "platform/scene/scene.h"

class MenuDisplayMng;

MenuDisplayMng* BuildMenuDisplay(GameObject& safeAreaPanel);
