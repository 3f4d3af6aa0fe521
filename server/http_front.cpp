/*
 * Serves HTTP or HTTPS through libmicrohttpd, whose event loop threads receive requests while a
 * worker pool computes the answers. Each request lives in an Exchange: its head is checked first,
 * its body collected or dropped, then it is answered on the loop or handed to a worker while its
 * connection is suspended. Each connection has a Conn, through which the per-address cap and the
 * deadline for slow senders are enforced. Bind must come before Run, which blocks until Stop is
 * called and then drains: requests already handed over are finished before the workers, the
 * watchdog and the daemon are ended, in that order.
 */
#include "http_front.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "tls_identity.h"
#include "worker_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

// The sizes must be compared first, because std::equal reads as many characters of `b` as `a` has.
// The casts matter too: tolower is undefined for a negative char.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string AddressText(const sockaddr* addr) {
    // "?" stays for a missing address or another family, so such peers share one name and one
    // count in perAddress.
    char buf[INET6_ADDRSTRLEN] = "?";
    if (addr && addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, buf, sizeof buf);
    else if (addr && addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, buf, sizeof buf);
    return buf;
}

ServerReply Refusal(int status, std::string reason, bool close = false) {
    ServerReply r;
    r.status = status;
    // The body is built before `reason` is moved from; the same words go to the client and to
    // `error`.
    r.body = reason + "\n";
    r.error = std::move(reason);
    r.close = close;
    return r;
}

// The refusal a request's head earns before any of its body is read, if any.
// `close` is set where the body's end cannot be trusted.
std::optional<ServerReply> HeadRefusal(const ServerRequest& req, std::string_view version, size_t headerBlock,
                                       const HttpLimits& limits) {
    // The sizes of the whole head are checked before the loop looks at single headers.
    if (headerBlock > limits.headerBlockBytes) return Refusal(431, "request headers too large");
    if (req.headers.size() > limits.headerCount) return Refusal(431, "too many request headers");
    const std::string* length = nullptr;
    const std::string* coding = nullptr;
    for (const auto& [name, value] : req.headers) {
        if (name.size() + value.size() > limits.headerLineBytes)
            return Refusal(400, "request header line too long");
        // "Content-Length : 5" must not pass for some other header while a
        // proxy in front reads it as the length.
        if (name.empty() || name.find_first_of(" \t\"(),/:;<=>?@[\\]{}") != std::string::npos)
            return Refusal(400, "malformed header name", true);
        if (SameName(name, "Content-Length")) {
            // A repeated length is tolerated only when the text is identical: "5" twice passes,
            // "5" and "05" conflict.
            if (length && *length != value) return Refusal(400, "conflicting Content-Length", true);
            length = &value;
        } else if (SameName(name, "Transfer-Encoding")) {
            // A second Transfer-Encoding is refused even if it repeats the first, so `coding` is
            // the only one when it is compared with "chunked" below.
            if (coding) return Refusal(501, "unsupported Transfer-Encoding", true);
            coding = &value;
        }
    }
    // Each of the two headers gives its own end for the body. A proxy in front might go by the
    // other one, and the two sides would then disagree on where the next request starts.
    if (length && coding) return Refusal(400, "Content-Length with Transfer-Encoding", true);
    // The library's own check for this writes its answer's head twice.
    if (version == "HTTP/1.1" && !req.Header("Host")) return Refusal(400, "missing Host");
    if (coding && !SameName(*coding, "chunked")) return Refusal(501, "unsupported Transfer-Encoding", true);
    return std::nullopt;
}

// Bodies announced beyond the limit but under this much are read and dropped,
// so that the client sees the 413 instead of a reset connection.
constexpr uint64_t DRAIN_BYTES = 256 * 1024;

// One open connection as the front tracks it.
struct Conn {
    // The library owns the descriptor; here it is only shut down, never closed. -1 means it is
    // unknown and the connection cannot be cut from this side.
    int fd = -1;
    std::string peer;
    // Set when the connection opens and again when a request completes, not when a head arrives,
    // so time spent idle between two requests counts too.
    Clock::time_point deadline;  // for the request being received
    bool receiving = true;       // false while a whole request is being answered
    // Remembers that perAddress was raised for this connection, so that closing it lowers the
    // count exactly when opening it raised it.
    bool counted = false;        // held against its address's cap
    // Set once the socket has been shut down, so the watchdog does not report the same connection
    // on every round until the library lets go of it.
    bool shut = false;
};

// One request from its head to its answer.
struct Exchange {
    ServerRequest request;
    // Written by the worker while the connection is suspended, and read by the event loop only
    // after `answered` is seen true.
    ServerReply reply;
    Clock::time_point start;
    std::optional<ServerReply> refusal;  // answered once the body is drained
    uint64_t received = 0;               // body bytes
    // Also records that inFlight was raised for this request, which OnCompleted must undo.
    bool dispatched = false;
    std::atomic<bool> answered{false};  // set by the worker before it resumes the connection
};

}  // namespace

// Returns the first match, or null if there is none. The pointer leads into `headers` and is good
// only while that list is unchanged.
const std::string* ServerRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (SameName(k, name)) return &v;
    return nullptr;
}

struct HttpFront::Impl {
    HttpFrontConfig config;
    Hooks hooks;
    WorkerPool workers;
    int listenFd = -1;
    MHD_Daemon* daemon = nullptr;

    // Guards stopRequested, closed and inFlight. Where both mutexes are held, this one is taken
    // before connMutex; taking them the other way round could deadlock with the watchdog.
    std::mutex stateMutex;
    // Shared by three waiters with different conditions: Run waits for a stop, Drain for inFlight
    // to reach 0, the watchdog for `running` to end. That is why it is signalled with notify_all.
    std::condition_variable stateChanged;
    bool stopRequested = false;
    std::atomic<bool> running{false};
    std::atomic<bool> draining{false};
    bool closed = false;    // after the drain: requests get no answer
    uint64_t inFlight = 0;  // handed to a worker, answer not yet sent

    // Guards conns, perAddress and the changing fields of each Conn, which the event loops and the
    // watchdog both touch.
    std::mutex connMutex;
    std::unordered_set<Conn*> conns;
    std::unordered_map<std::string, unsigned> perAddress;
    std::thread watchdog;
    // The library's messages while it starts, for the error when it cannot.
    // Its pool threads log too, at once, from the moment they exist.
    std::mutex startErrorMutex;
    bool collectingStartErrors = false;
    std::string startError;

    Impl(HttpFrontConfig c, Hooks h) : config(std::move(c)), hooks(std::move(h)) {}

    bool CapApplies(const std::string& peer) const {
        // A cap of 0 means no cap. Trusted proxies are exempt because the connections of many
        // clients arrive from their one address.
        if (config.limits.perAddress == 0) return false;
        return !std::any_of(config.trustedProxies.begin(), config.trustedProxies.end(),
                            [&](const Cidr& c) { return c.Contains(peer); });
    }

    // --- connections ---

    static MHD_Result OnAccept(void* cls, const sockaddr* addr, socklen_t) {
        auto* self = static_cast<Impl*>(cls);
        if (self->draining) return MHD_NO;
        std::string peer = AddressText(addr);
        if (!self->CapApplies(peer)) return MHD_YES;
        {
            // This only looks; the count is raised in OnConnection, once the library has really
            // set the connection up, so a refusal here leaves nothing to undo.
            std::lock_guard lock(self->connMutex);
            auto it = self->perAddress.find(peer);
            if (it == self->perAddress.end() || it->second < self->config.limits.perAddress) return MHD_YES;
        }
        self->Dropped(peer, "too many connections from this address");
        return MHD_NO;
    }

    static void OnConnection(void* cls, MHD_Connection* c, void** context,
                             MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<Impl*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* conn = new Conn;
            const auto* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            const auto* addr = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            conn->fd = fd ? fd->connect_fd : -1;
            conn->peer = AddressText(addr ? addr->client_addr : nullptr);
            conn->deadline = Clock::now() + std::chrono::seconds(self->config.limits.requestSeconds);
            *context = conn;
            bool over = false;
            {
                std::lock_guard lock(self->connMutex);
                self->conns.insert(conn);
                if (self->CapApplies(conn->peer)) {
                    // With a cap of 8 and 7 open, two threads can both pass OnAccept; the counts
                    // then become 8 and 9, and the second connection is shut down. It stays
                    // counted until its close notice, which brings the figure back to 8.
                    conn->counted = true;
                    // Accepts on several threads can pass the check together.
                    over = ++self->perAddress[conn->peer] > self->config.limits.perAddress;
                    if (over && conn->fd >= 0) {
                        shutdown(conn->fd, SHUT_RDWR);
                        conn->shut = true;
                    }
                }
            }
            // The hook is called after connMutex is released, so a slow one does not hold up other
            // connections.
            if (over) self->Dropped(conn->peer, "too many connections from this address");
            return;
        }
        auto* conn = static_cast<Conn*>(*context);
        if (!conn) return;
        {
            // The Conn leaves the set under the lock before it is deleted; the watchdog uses the
            // pointers only under the same lock and so cannot meet a dead one.
            std::lock_guard lock(self->connMutex);
            self->conns.erase(conn);
            if (conn->counted) {
                auto it = self->perAddress.find(conn->peer);
                // An entry that falls to 0 is erased, or the map would grow with each address ever
                // seen.
                if (it != self->perAddress.end() && --it->second == 0) self->perAddress.erase(it);
            }
        }
        delete conn;
        *context = nullptr;
    }

    // Closes connections whose request has not arrived whole in time; an
    // idle timeout alone would let a client that sends a byte every few
    // seconds hold its socket for ever.
    void WatchSlowSenders() {
        std::unique_lock state(stateMutex);
        // The wait ends the loop only when `running` is false; a timeout or a wake-up meant for
        // another waiter does not. With a limit of 10 s a slow connection is therefore cut roughly
        // 10 to 10.25 s after its clock started.
        while (!stateChanged.wait_for(state, std::chrono::milliseconds(250), [&] { return !running; })) {
            std::vector<std::string> slow;
            {
                std::lock_guard lock(connMutex);
                auto now = Clock::now();
                for (Conn* conn : conns)
                    if (conn->receiving && !conn->shut && now > conn->deadline && conn->fd >= 0) {
                        shutdown(conn->fd, SHUT_RDWR);  // the event loop sees the end and closes it
                        conn->shut = true;
                        // The peer's text is copied because the Conn may be deleted as soon as
                        // connMutex is released.
                        slow.push_back(conn->peer);
                    }
            }
            // The hook runs without stateMutex; holding it would stall Dispatch, OnCompleted and
            // Stop for as long as the hook takes.
            state.unlock();
            for (const auto& peer : slow)
                Dropped(peer,
                        "no whole request within " + std::to_string(config.limits.requestSeconds) + " s");
            state.lock();
        }
    }

    void Dropped(const std::string& peer, const std::string& why) {
        if (hooks.dropped) hooks.dropped(peer, why);
    }

    static Conn* ConnOf(MHD_Connection* c) {
        const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Conn*>(info->socket_context) : nullptr;
    }

    void SetReceiving(MHD_Connection* c, bool receiving) {
        Conn* conn = ConnOf(c);
        if (!conn) return;
        std::lock_guard lock(connMutex);
        conn->receiving = receiving;
        // Turning receiving back on starts a fresh deadline for the next request on a kept-alive
        // connection.
        if (receiving) conn->deadline = Clock::now() + std::chrono::seconds(config.limits.requestSeconds);
    }

    // --- requests ---

    static MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method,
                                const char* version, const char* data, size_t* size, void** context) {
        // The library calls this several times per request: first with the head alone, then for
        // each piece of body, then with size 0 at the end, and again after a worker resumes the
        // connection. The Exchange in `context` tells these calls apart.
        auto* self = static_cast<Impl*>(cls);
        auto* ex = static_cast<Exchange*>(*context);
        if (!ex) {
            ex = new Exchange;
            *context = ex;
            return self->Begin(c, url, method, version, *ex);
        }
        if (*size > 0) {
            // Dropped bytes are counted too, so the drain limit also holds for a body that was
            // refused because of its head.
            ex->received += *size;
            if (!ex->refusal && ex->received > self->config.limits.bodyBytes)
                ex->refusal = Refusal(413, "request body too large", true);  // a chunked body outgrew it
            if (ex->refusal) {
                // The library answers only between requests, so a refused body
                // is read to its end and dropped; one that goes on is cut.
                if (ex->received > DRAIN_BYTES) return MHD_NO;
            } else {
                ex->request.body.append(data, *size);
            }
            *size = 0;
            // With the size set to 0 the whole piece counts as consumed; otherwise the library
            // would offer the rest again.
            return MHD_YES;
        }
        // The body has been read to its end, so a refusal held back since the head or the body can
        // now be sent.
        if (ex->refusal) {
            ex->reply = std::move(*ex->refusal);
            ex->refusal.reset();
            return self->Queue(c, *ex);
        }
        if (!ex->dispatched) return self->Dispatch(c, *ex);
        // Reached after the worker has resumed the connection. Because `answered` is atomic and
        // set after the reply, seeing it true means the whole reply is visible here.
        if (ex->answered) return self->Queue(c, *ex);
        return MHD_YES;
    }

    MHD_Result Begin(MHD_Connection* c, const char* url, const char* method, const char* version,
                     Exchange& ex) {
        ex.start = Clock::now();
        ServerRequest& req = ex.request;
        req.method = method;
        req.path = url;
        MHD_get_connection_values_n(
            c, MHD_HEADER_KIND,
            [](void* cls, MHD_ValueKind, const char* k, size_t ks, const char* v, size_t vs) {
                static_cast<ServerHeaders*>(cls)->emplace_back(std::string(k, ks),
                                                               std::string(v ? v : "", vs));
                return MHD_YES;
            },
            &req.headers);
        Conn* conn = ConnOf(c);
        req.peer = conn ? conn->peer : "?";
        std::vector<std::string> forwarded;
        // Without trusted proxies the header is not even collected, and the client is the peer
        // itself.
        if (!config.trustedProxies.empty())
            for (const auto& [k, v] : req.headers)
                if (SameName(k, "X-Forwarded-For")) forwarded.push_back(v);
        req.client = ClientAddress(req.peer, forwarded, config.trustedProxies);

        const auto* headerSize = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
        ex.refusal = HeadRefusal(req, version, headerSize ? headerSize->header_size : 0, config.limits);
        // A refusal that closes is sent at once, with the body unread. Any other stays in
        // ex.refusal until OnRequest has drained the body.
        if (ex.refusal && ex.refusal->close) {
            ex.reply = std::move(*ex.refusal);
            ex.refusal.reset();
            return Queue(c, ex);
        }
        if (!ex.refusal)
            if (const std::string* length = req.Header("Content-Length")) {
                // strtoull returns the largest value on overflow instead of wrapping round, so an
                // absurdly long number is not mistaken for a small body.
                uint64_t n = std::strtoull(length->c_str(), nullptr, 10);
                if (n > config.limits.bodyBytes) {
                    // With a body limit of 100000, an announced 200000 is drained and then
                    // answered, while 300000 is over DRAIN_BYTES (262144) and is answered at once
                    // with a close.
                    ex.refusal = Refusal(413, "request body too large", n > DRAIN_BYTES);
                    if (ex.refusal->close) {
                        ex.reply = std::move(*ex.refusal);
                        ex.refusal.reset();
                        return Queue(c, ex);
                    }
                }
            }
        return MHD_YES;
    }

    MHD_Result Dispatch(MHD_Connection* c, Exchange& ex) {
        // A quick request is answered right here on the event loop, which serves no other
        // connection meanwhile, and is not counted in inFlight.
        bool quick = hooks.quick && hooks.quick(ex.request);
        {
            // Checking `closed` and raising inFlight under one lock leaves no gap: either Drain
            // waits for this request, or the request sees that the drain is over.
            std::lock_guard lock(stateMutex);
            if (closed) return MHD_NO;  // the drain is over: nothing is taken in any more
            if (!quick) ++inFlight;
        }
        if (quick) {
            ex.reply = Answer(ex.request);
            return Queue(c, ex);
        }
        ex.dispatched = true;
        // From here the time belongs to the handler, so the watchdog must not count it against the
        // client.
        SetReceiving(c, false);
        // The suspension must come before the post. A fast worker could otherwise resume a
        // connection that is not suspended yet, and it would then sleep with nobody left to wake
        // it.
        MHD_suspend_connection(c);
        // `ex` can be captured by reference because only OnCompleted deletes it, and the request
        // does not complete while its connection is suspended.
        workers.Post([this, c, &ex] {
            ex.reply = Answer(ex.request);
            ex.answered = true;
            MHD_resume_connection(c);  // `ex` belongs to the event loop again from here
        });
        return MHD_YES;
    }

    ServerReply Answer(const ServerRequest& req) {
        try {
            return hooks.handle(req);
        } catch (const std::exception& e) {
            // The client sees only "internal error"; the exception's own text goes into
            // reply.error, which the `answered` hook receives.
            ServerReply reply = Refusal(500, "internal error");
            reply.error = std::string("internal: ") + e.what();
            return reply;
        }
    }

    MHD_Result Queue(MHD_Connection* c, Exchange& ex) {
        ServerReply& r = ex.reply;
        // During a drain every answer closes its connection, so that a kept-alive client does not
        // send another request.
        if (draining) r.close = true;
        MHD_Response* res =
            MHD_create_response_from_buffer(r.body.size(), r.body.data(), MHD_RESPMEM_MUST_COPY);
        MHD_add_response_header(res, "Content-Type", r.contentType.c_str());
        for (const auto& [k, v] : r.headers) MHD_add_response_header(res, k.c_str(), v.c_str());
        if (r.close) MHD_add_response_header(res, "Connection", "close");
        MHD_Result queued = MHD_queue_response(c, unsigned(r.status), res);
        // This gives up only our own reference; a queued response is kept by the library until it
        // has been sent.
        MHD_destroy_response(res);
        // Called when the answer is queued, not when the client has received it. The time runs
        // from the head's arrival and includes reading the body and waiting for a worker.
        if (hooks.answered)
            hooks.answered(ex.request, r,
                           std::chrono::duration<double, std::milli>(Clock::now() - ex.start).count());
        return queued;
    }

    static void OnCompleted(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
        auto* self = static_cast<Impl*>(cls);
        auto* ex = static_cast<Exchange*>(*context);
        if (!ex) return;
        // Lowering the count here, not when the answer is queued, makes Drain wait until the
        // library has finished with the request. Quick and refused requests never raised it.
        if (ex->dispatched) {
            std::lock_guard lock(self->stateMutex);
            if (--self->inFlight == 0) self->stateChanged.notify_all();
        }
        delete ex;
        *context = nullptr;
        // Rearms the deadline that Dispatch switched off, after the lock on stateMutex has been
        // released.
        self->SetReceiving(c, true);
    }

    static void OnLibraryMessage(void* cls, const char* format, va_list args) {
        auto* self = static_cast<Impl*>(cls);
        std::lock_guard lock(self->startErrorMutex);
        if (!self->collectingStartErrors) return;  // once serving, its notes are about single bad clients
        char buf[512];
        std::vsnprintf(buf, sizeof buf, format, args);
        self->startError += buf;
    }

    bool Start(std::string& error) {
        // The comma expression stores the message and then returns false.
        if (listenFd < 0) return error = "not bound", false;
        unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
        bool tls = !config.tlsCert.empty();
        if (tls) {
            // The certificate is loaded before any thread starts, so a failure here has nothing to
            // unwind.
            if (!TlsIdentity::Get().Load(config.tlsCert, config.tlsKey, error)) return false;
            flags |= MHD_USE_TLS;
        }
        // Without a configured number, a machine with 16 cores gets 4 threads, and one whose core
        // count is unknown (0) gets 1.
        unsigned io = config.ioThreads > 0 ? unsigned(config.ioThreads)
                                           : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        // Room for the largest head we answer ourselves plus the answer's
        // own head; beyond it the library refuses the request by itself.
        // Over 32 KB the library maps each connection's memory on its own,
        // so a flood of connections gives it back to the system when it ends.
        size_t pool = std::max<size_t>(40 * 1024, config.limits.headerBlockBytes + 16 * 1024);
        std::vector<MHD_OptionItem> options = {
            {MHD_OPTION_EXTERNAL_LOGGER, intptr_t(&OnLibraryMessage), this},
            {MHD_OPTION_LISTEN_SOCKET, listenFd, nullptr},
            {MHD_OPTION_THREAD_POOL_SIZE, intptr_t(io), nullptr},
            {MHD_OPTION_CONNECTION_LIMIT, intptr_t(config.limits.connections), nullptr},
            {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(config.limits.idleSeconds), nullptr},
            {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(pool), nullptr},
            {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&OnCompleted), this},
            {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&OnConnection), this},
        };
        if (tls) {
            options.push_back(
                {MHD_OPTION_HTTPS_CERT_CALLBACK, 0, reinterpret_cast<void*>(&TlsIdentity::Retrieve)});
            options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0,
                               const_cast<char*>("NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2")});
        }
        // The library reads the array up to this entry, so it must stay last, after the TLS
        // options.
        options.push_back({MHD_OPTION_END, 0, nullptr});
        // The workers start before the daemon because requests can arrive before MHD_start_daemon
        // has even returned. Zero or a negative number still gives one worker.
        workers.Start(std::max(1, config.workers));
        {
            std::lock_guard lock(startErrorMutex);
            collectingStartErrors = true;
        }
        daemon = MHD_start_daemon(flags, 0, &OnAccept, this, &OnRequest, this, MHD_OPTION_ARRAY,
                                  options.data(), MHD_OPTION_END);
        {
            std::lock_guard lock(startErrorMutex);
            collectingStartErrors = false;
        }
        if (!daemon) {
            workers.Join();
            error = "the HTTP daemon did not start" + (startError.empty() ? "" : ": " + startError);
            return false;
        }
        // Forgetting the descriptor keeps Bind and the destructor from closing a socket that the
        // daemon is using.
        listenFd = -1;  // the daemon's now
        // Must be set before the thread starts, as the watchdog ends as soon as it sees `running`
        // false.
        running = true;
        watchdog = std::thread([this] { WatchSlowSenders(); });
        return true;
    }

    void Drain() {
        // New connections are closed at accept from here. (The library's
        // quiesce races its own event loop in 0.9.75 and can abort the
        // process when connections close meanwhile.)
        draining = true;
        {
            std::unique_lock lock(stateMutex);
            stateChanged.wait(lock, [&] { return inFlight == 0; });
            // Set under the same lock that saw inFlight at 0, so no request can slip in between.
            // Later ones get MHD_NO from Dispatch.
            closed = true;
        }
        // Joining makes sure every worker has returned from MHD_resume_connection before the
        // daemon is stopped.
        workers.Join();
        {
            // Although `running` is atomic, it is changed under the mutex so that the watchdog
            // cannot check it, miss the notification and sleep on for another round.
            std::lock_guard lock(stateMutex);
            running = false;
        }
        stateChanged.notify_all();
        // The watchdog shuts down sockets that belong to the daemon, so it has to be gone before
        // the daemon is.
        watchdog.join();
        MHD_stop_daemon(daemon);
        daemon = nullptr;
    }
};

HttpFront::HttpFront(HttpFrontConfig config, Hooks hooks)
    : _impl(std::make_unique<Impl>(std::move(config), std::move(hooks))) {}

// Stop only signals and does not wait, so Run must have returned before the object is destroyed.
HttpFront::~HttpFront() {
    Stop();
    if (_impl->listenFd >= 0) close(_impl->listenFd);
}

// Returns the port really bound, or 0 on failure. Port 0 lets the system choose one, which
// getsockname then reveals.
int HttpFront::Bind(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
        return 0;
    }
    int fd = -1;
    // Tries the resolved addresses in turn and keeps the first that listens. `error` may still
    // hold an earlier failure after a success, so go by the return value.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int on = 1;
        // Lets a restarted server take its port again while old connections linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, int(_impl->config.limits.backlog)) != 0) {
            // The text is made before close, which may change errno.
            error = std::string("cannot listen: ") + std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return 0;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    // An earlier socket is given up only now that the new one listens; a failed Bind leaves it in
    // place.
    if (_impl->listenFd >= 0) close(_impl->listenFd);
    _impl->listenFd = fd;
    return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool HttpFront::Run(std::string& error) {
    Impl& s = *_impl;
    {
        std::lock_guard lock(s.stateMutex);
        // A Stop that came before Run is honoured: nothing is started and that counts as success.
        // The flag is never reset, so a stopped front cannot be run again.
        if (s.stopRequested) return true;
    }
    if (!s.Start(error)) return false;
    {
        std::unique_lock lock(s.stateMutex);
        s.stateChanged.wait(lock, [&] { return s.stopRequested; });
    }
    // The drain happens on the thread that called Run, so Run returns only when all threads have
    // ended.
    s.Drain();
    return true;
}

// Can be called from any thread and more than once, but not from a signal handler, because it
// locks a mutex.
void HttpFront::Stop() {
    {
        std::lock_guard lock(_impl->stateMutex);
        _impl->stopRequested = true;
    }
    _impl->stateChanged.notify_all();
}

bool HttpFront::IsRunning() const {
    // Becomes true once the daemon has started and stays true during a drain until the workers
    // have been joined.
    return _impl->running;
}

bool HttpFront::ReloadTls(std::string& error) {
    if (_impl->config.tlsCert.empty()) return error = "not serving HTTPS", false;
    // The paths are fixed at construction, so a renewed certificate and key must lie where the old
    // ones did.
    return TlsIdentity::Get().Load(_impl->config.tlsCert, _impl->config.tlsKey, error);
}
