#pragma once
// Network reachability of the ranking server. Cheap enough to ask before every
// network action: no lookups, no traffic. A server on this machine's loopback
// is always reachable; any other needs an interface that is up with an address.

#include <cstdint>
#include <string>

#include "platform/net/server_address.h"

namespace Reachability {

enum class Status : uint8_t { NotReachable, ViaCarrierNetwork, ViaLocalAreaNetwork };

// The server the game talks to, and whether the player forced the game offline.
void Configure(const ServerAddress& server, bool forcedOffline);
Status Current();

}  // namespace Reachability
