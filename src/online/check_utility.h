#pragma once
// The reachability check that every network action of the game runs first.

#include "core/consts.h"

class CheckUtility {
public:
    static Consts::NetworkConnectCode GetNetworkConnectStatus();
    // True unless GetNetworkConnectStatus() is NoConnect.
    static bool CheckNetworkConnect();
};
