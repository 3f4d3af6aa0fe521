#pragma once
// Where and how large a banner is asked for: the ad network's own types.

#include <optional>

#include "platform/services/ad_network.h"

using AdPosition = AdNetwork::AdPosition;
using AdSize = AdNetwork::AdSize;
using OptionalAdSize = std::optional<AdSize>;
