/*
 * Turns a typed server address into scheme, host and port, and back into text. Parse checks the
 * host by its kind, bracketed IPv6 through inet_pton and the rest through IsHostName, so a parsed
 * address holds either form in one field. ToString and IsLoopback tell them apart from the text
 * alone.
 */
#include "platform/net/server_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

std::optional<ServerAddress> ServerAddress::Parse(std::string_view text) {
    ServerAddress out;
    size_t sep = text.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    out.scheme = std::string(text.substr(0, sep));
    std::transform(out.scheme.begin(), out.scheme.end(), out.scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (out.scheme != "http" && out.scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(sep + 3);
    // One slash only: a host typed as "a//" keeps a slash and fails the host check.
    if (rest.ends_with('/')) rest.remove_suffix(1);
    std::string_view portText;
    if (rest.starts_with('[')) {
        size_t close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // For "[::1]:8080" behind the scheme, the host is "::1" and the port text "8080".
        out.host = std::string(rest.substr(1, close - 1));
        in6_addr probe;
        if (inet_pton(AF_INET6, out.host.c_str(), &probe) != 1) return std::nullopt;
        rest = rest.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
            if (portText.empty()) return std::nullopt;
        }
    } else {
        size_t colon = rest.find(':');
        out.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty()) return std::nullopt;
        }
        // No user info, path, query or spaces either.
        if (!IsHostName(out.host)) return std::nullopt;
    }
    if (!portText.empty()) {
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), out.port);
        // "80x" parses as 80 but leaves end short of the text's end, so it is refused. 0 is
        // refused too, since port 0 stands for the scheme's own.
        if (ec != std::errc() || end != portText.data() + portText.size() || out.port < 1 || out.port > 65535)
            return std::nullopt;
    }
    return out;
}

bool ServerAddress::IsHostName(std::string_view host) {
    constexpr size_t MAX_NAME = 253, MAX_LABEL = 63;
    if (host.empty() || host.size() > MAX_NAME) return false;
    while (true) {
        size_t dot = host.find('.');
        std::string_view label = host.substr(0, dot);
        // "a..b" and "a." both yield an empty label.
        if (label.empty() || label.size() > MAX_LABEL || label.front() == '-' || label.back() == '-')
            return false;
        for (unsigned char c : label)
            if (!std::isalnum(c) && c != '-') return false;
        if (dot == std::string_view::npos) return true;
        host.remove_prefix(dot + 1);
    }
}

std::string ServerAddress::ToString() const {
    // IsHostName lets no colon through, so in a parsed address one marks IPv6.
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + h + (port ? ":" + std::to_string(port) : "");
}

bool ServerAddress::IsLoopback() const {
    if (host == "localhost" || host.ends_with(".localhost")) return true;
    in_addr v4;
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}
