/*
 * Tells from the stored settings and the machine's interface list whether trying the server makes
 * sense. Configure sets what Current reads; until it has run, the answer is NotReachable. The
 * interfaces are listed anew when they matter, so a change shows at the next call.
 */
#include "platform/net/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace {

ServerAddress gServer;
bool gConfigured = false;
bool gForcedOffline = false;

bool AnyInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // ifa_addr may be null, so it is tested before its family is read.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
        int family = i->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

}  // namespace

namespace Reachability {

void Configure(const ServerAddress& server, bool forcedOffline) {
    gServer = server;
    gConfigured = true;
    gForcedOffline = forcedOffline;
}

Status Current() {
    if (gForcedOffline || !gConfigured) return Status::NotReachable;
    // A desktop has no carrier network: everything that reaches a server is a local area network.
    if (gServer.IsLoopback() || AnyInterfaceUp()) return Status::ViaLocalAreaNetwork;
    return Status::NotReachable;
}

}  // namespace Reachability
