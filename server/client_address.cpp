/*
 * Works out which address a request counts as coming from, and parses the list of ranges that
 * decision rests on. Address text of either family becomes a family plus raw bytes, which are then
 * matched against ranges bit by bit. The walk starts at the socket's peer and goes backwards
 * through the forwarded chain for as long as each hop lies inside the list. No state is kept
 * between calls.
 */
#include "client_address.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// For AF_INET only the first 4 bytes count: after a mapped address is converted the others still
// hold leftovers, so never compare all 16.
struct Address {
    int family = 0;
    std::array<uint8_t, 16> bytes{};
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<Address> ParseAddress(std::string_view text) {
    // inet_pton needs a terminated string, so the text is copied; a text that would leave no room
    // for the zero byte is refused first.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    char buf[INET6_ADDRSTRLEN];
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    Address a;
    if (inet_pton(AF_INET, buf, a.bytes.data()) == 1) {
        a.family = AF_INET;
        return a;
    }
    if (inet_pton(AF_INET6, buf, a.bytes.data()) == 1) {
        a.family = AF_INET6;
        // An IPv4 client seen through a dual-stack socket is that IPv4 address.
        static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(a.bytes.data(), mapped, 12) == 0) {
            std::memmove(a.bytes.data(), a.bytes.data() + 12, 4);
            a.family = AF_INET;
        }
        return a;
    }
    return std::nullopt;
}

bool InList(const Address& a, const std::vector<Cidr>& list) {
    return std::any_of(list.begin(), list.end(), [&](const Cidr& c) {
        if (c.family != a.family) return false;
        // For prefix 20, full is 2 and rest is 4: two bytes are compared whole and the third under
        // mask 0xF0. For prefix 128, full is 16, so returning on rest == 0 also keeps the index
        // inside the array.
        int full = c.prefix / 8, rest = c.prefix % 8;
        if (std::memcmp(c.bytes.data(), a.bytes.data(), size_t(full)) != 0) return false;
        if (rest == 0) return true;
        uint8_t mask = uint8_t(0xFF << (8 - rest));
        return (c.bytes[size_t(full)] & mask) == (a.bytes[size_t(full)] & mask);
    });
}

std::string Text(const Address& a) {
    char buf[INET6_ADDRSTRLEN];
    inet_ntop(a.family, a.bytes.data(), buf, sizeof buf);
    return buf;
}

}  // namespace

bool Cidr::Contains(std::string_view address) const {
    auto a = ParseAddress(address);
    return a && InList(*a, {*this});
}

// An empty item fails the whole list, but a final comma with nothing after it is accepted, since
// the loop then has nothing left to read.
std::optional<std::vector<Cidr>> ParseCidrList(std::string_view list, std::string& error) {
    std::vector<Cidr> out;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        size_t slash = item.find('/');
        auto address = ParseAddress(item.substr(0, slash));
        int bits = address && address->family == AF_INET ? 32 : 128;
        int prefix = bits;
        if (address && slash != std::string_view::npos) {
            std::string_view p = item.substr(slash + 1);
            // -1 marks a malformed length and fails the range check below; at most three digits
            // keep stoi from overflowing.
            prefix = -1;
            if (!p.empty() && p.size() <= 3 &&
                std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
                prefix = std::stoi(std::string(p));
        }
        if (!address || prefix < 0 || prefix > bits) {
            error = "not an address or CIDR range: " + std::string(item);
            return std::nullopt;
        }
        // With an IPv4 prefix of 20, bits 20 to 23 clear the low half of byte 2 and bits 24 to 31
        // clear byte 3.
        Cidr c{address->family, address->bytes, prefix};
        // Host bits beyond the prefix would never match; clear them.
        for (int bit = prefix; bit < bits; ++bit) c.bytes[size_t(bit / 8)] &= uint8_t(~(0x80 >> (bit % 8)));
        out.push_back(c);
    }
    if (out.empty()) {
        error = "an empty list of proxies";
        return std::nullopt;
    }
    return out;
}

// An untrusted or unreadable peer comes back exactly as given; otherwise the result is rewritten
// by inet_ntop. If every hop is trusted, the outermost one is returned.
std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwarded,
                          const std::vector<Cidr>& trusted) {
    auto hop = ParseAddress(peer);
    if (!hop || !InList(*hop, trusted)) return peer;
    std::vector<std::string_view> chain;
    for (const std::string& header : forwarded)
        for (std::string_view rest = header; !rest.empty();) {
            size_t comma = rest.find(',');
            chain.push_back(Trim(rest.substr(0, comma)));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    // From the nearest hop outwards: each trusted hop vouches for the next.
    Address client = *hop;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto a = ParseAddress(*it);
        if (!a) break;  // garbage from beyond our proxies: stop at the last hop we believe
        client = *a;
        if (!InList(client, trusted)) break;
    }
    return Text(client);
}
