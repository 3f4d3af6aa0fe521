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
    // A DNS host name (an IPv4 address is one): dot-separated labels of 1 to 63
    // letters, digits and hyphens, no hyphen at either end, 253 characters at most.
    static bool IsHostName(std::string_view host);
    // "scheme://host[:port]" with no trailing slash; IPv6 hosts in brackets.
    std::string ToString() const;
    bool IsLoopback() const;
};
