/*
 * Maps the platform's reachability state to the game's connection code; a state that is neither
 * carrier nor local network becomes NoConnect, so CheckNetworkConnect answers false for it.
 */
#include "online/check_utility.h"

#include "platform/net/reachability.h"

Consts::NetworkConnectCode CheckUtility::GetNetworkConnectStatus() {
    switch (Reachability::Current()) {
        case Reachability::Status::ViaCarrierNetwork:
            return Consts::NetworkConnectCode::Carrier;
        case Reachability::Status::ViaLocalAreaNetwork:
            return Consts::NetworkConnectCode::Wifi;
        default:
            return Consts::NetworkConnectCode::NoConnect;
    }
}

bool CheckUtility::CheckNetworkConnect() {
    return GetNetworkConnectStatus() != Consts::NetworkConnectCode::NoConnect;
}
