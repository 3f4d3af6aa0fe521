#pragma once
// The ranking server's address as the player or the play command gives it:
// http[s]://HOST[:PORT], nothing behind the host but an optional "/".

#include <optional>
#include <string>
#include <string_view>

struct ServerAddress {
    std::string scheme;  // "http" or "https"
    std::string host;    // a name, an IPv4 address, or an IPv6 address without brackets
    int port = 0;        // 0: the scheme's own

    static std::optional<ServerAddress> Parse(std::string_view text);
    // "scheme://host[:port]" with no trailing slash; IPv6 hosts in brackets.
    std::string ToString() const;
    bool IsLoopback() const;
};
