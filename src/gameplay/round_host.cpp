/*
 * Holds the process's one host pointer, null until Set is called.
 */
#include "gameplay/round_host.h"

namespace {
RoundHost* gHost = nullptr;
}

RoundHost* RoundHost::Get() {
    return gHost;
}

void RoundHost::Set(RoundHost* host) {
    gHost = host;
}
