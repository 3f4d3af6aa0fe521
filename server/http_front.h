#pragma once
// The HTTP side of orchard-rankd, on libmicrohttpd: a few epoll threads own
// the sockets, a worker pool runs the handler (store calls block), and the
// connection is parked meanwhile (answers that cannot block are made on the
// epoll thread), so slow or idle clients cost a socket and a
// little memory, never a thread. Framing and size limits, per-address
// connection caps, deadlines for slow senders, HTTPS and the client address
// behind trusted proxies are settled here; the handler sees whole requests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client_address.h"

using ServerHeaders = std::vector<std::pair<std::string, std::string>>;

struct ServerRequest {
    std::string method;
    std::string path;       // without the query
    ServerHeaders headers;  // as sent, in order
    std::string body;
    std::string peer;    // the TCP peer
    std::string client;  // the peer, or the address a trusted proxy forwarded for

    // The first header of that name (case-insensitive), nullptr when absent.
    const std::string* Header(std::string_view name) const;
};

struct ServerReply {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    ServerHeaders headers;
    bool close = false;  // close the connection after this answer

    // For the request log only, never sent.
    int64_t player = -1;
    std::string error;
};

struct HttpLimits {
    size_t bodyBytes = 16384;         // 413 beyond
    size_t headerBlockBytes = 16384;  // request line and headers; 431 beyond
    size_t headerLineBytes = 8192;    // one header; 400 beyond
    size_t headerCount = 64;          // 431 beyond
    unsigned idleSeconds = 5;         // a connection that makes no progress is closed
    unsigned requestSeconds = 10;     // a request must arrive whole this long after the connection
                                      // opened or the previous answer went out
    unsigned connections = 20000;     // open at once; further ones are closed at accept
    unsigned perAddress = 64;         // open at once per client address; 0 = no cap
    unsigned backlog = 1024;          // the listen queue
};

struct HttpFrontConfig {
    HttpLimits limits;
    int workers = 64;                  // threads running the handler
    int ioThreads = 0;                 // epoll threads; 0 = up to four, by the machine
    std::vector<Cidr> trustedProxies;  // peers whose X-Forwarded-For is believed
    std::string tlsCert, tlsKey;       // PEM files; both empty = plain HTTP
};

class HttpFront {
public:
    struct Hooks {
        // Runs on a worker thread (or, see `quick`, on the event thread); an
        // exception answers 500.
        std::function<ServerReply(const ServerRequest&)> handle;
        // True for a request whose answer never waits (in memory, no disk or
        // network): `handle` then runs on the event thread itself, which
        // spares two thread switches per request.
        std::function<bool(const ServerRequest&)> quick;
        // Every answer, the handler's and the front's own refusals; ms from
        // the whole header block to the answer.
        std::function<void(const ServerRequest&, const ServerReply&, double ms)> answered;
        // A connection closed without an answer: over a cap, or too slow.
        std::function<void(const std::string& address, const std::string& why)> dropped;
    };

    HttpFront(HttpFrontConfig config, Hooks hooks);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // The bound port (0 on failure, with `error`); port 0 picks a free one.
    int Bind(const std::string& host, int port, std::string& error);
    // Serves until Stop; then takes no new connections, answers every request
    // already handed to the handler and returns. False when it cannot start.
    bool Run(std::string& error);
    void Stop();
    bool IsRunning() const;
    // Reads the certificate and key files again; new handshakes use them, and
    // on failure the old pair stays (with `error`).
    bool ReloadTls(std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
