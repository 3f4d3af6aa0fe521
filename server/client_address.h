#pragma once
// Who a request comes from: the TCP peer, unless the peer is one of our own
// proxies, in which case the nearest address in X-Forwarded-For that is not
// one of them. Everything else in that header is the client's to invent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Cidr {
    int family = 0;  // AF_INET or AF_INET6
    std::array<uint8_t, 16> bytes{};
    int prefix = 0;  // bits that must match

    bool Contains(std::string_view address) const;
};

// "10.0.0.0/8,2001:db8::/32,192.0.2.7" (a bare address is a /32 or /128);
// nullopt with `error` on anything else.
std::optional<std::vector<Cidr>> ParseCidrList(std::string_view list, std::string& error);

// `forwarded` holds the X-Forwarded-For headers in the order received.
std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwarded,
                          const std::vector<Cidr>& trusted);
