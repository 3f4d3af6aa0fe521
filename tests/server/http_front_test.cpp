// The HTTP front over real sockets: framing a proxy and we must read alike,
// limits with their answers, slow and idle senders, the per-address cap, the
// client address behind trusted proxies, the 429's Retry-After, and HTTPS
// with a certificate that can be replaced while serving.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "http_front.h"
#include "rank_server.h"
#include "rank_store.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A plain TCP client that sends exactly the bytes it is given.
class RawConnection {
public:
    explicit RawConnection(int port, const char* from = "127.0.0.1") {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection() { close(_fd); }
    bool connected() const { return _connected; }

    bool Send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a connection the server has closed into a failed call
        // instead of a SIGPIPE that would end the test process; the dripping senders below keep
        // writing after their close. A short write also counts as failure, and the rest is not
        // retried.
        return ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Everything that arrives until the server closes or `quiet` passes with
    // nothing new (the first byte may take a few seconds on a busy machine).
    std::string Read(std::chrono::milliseconds quiet = 300ms, std::chrono::milliseconds first = 5000ms) {
        std::string out;
        char buf[65536];
        for (;;) {
            pollfd p{_fd, POLLIN, 0};
            // The long wait holds only until the first byte; after that `quiet` decides. A timeout
            // returns what has come so far and leaves _closed false, which is how callers tell a
            // silent open connection from a closed one.
            if (poll(&p, 1, int((out.empty() ? first : quiet).count())) <= 0) return out;
            ssize_t n = recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                // Zero is an orderly close and a negative result an error such as a reset, which a
                // server may cause by closing with input still unread. Both mean the connection is
                // gone.
                _closed = true;
                return out;
            }
            out.append(buf, size_t(n));
        }
    }
    // True once the server has closed its side (waits up to `limit`).
    bool ClosedWithin(std::chrono::milliseconds limit) {
        // Bytes that arrive while waiting are read and thrown away, so take the answer with Read
        // first. The limit is checked between reads, so the wait can run a little past it.
        auto end = std::chrono::steady_clock::now() + limit;
        while (!_closed && std::chrono::steady_clock::now() < end) Read(50ms, 50ms);
        return _closed;
    }
    // Reports only what an earlier Read met. It does not look at the socket, so a close that came
    // after the last Read stays unseen until the next one.
    bool closed() const { return _closed; }

private:
    int _fd = -1;
    bool _connected = false;
    bool _closed = false;
};

// Collects the code of each HTTP/1.1 status line in order of arrival, so several answers on one
// connection give several entries and no answer gives an empty list.
std::vector<int> Statuses(const std::string& answers) {
    std::vector<int> out;
    static const std::regex status("HTTP/1\\.1 (\\d{3}) ");
    for (auto it = std::sregex_iterator(answers.begin(), answers.end(), status); it != std::sregex_iterator();
         ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// Each extra header must end with its own CRLF, because Content-Length follows directly. The
// length is taken from the body, so cases that need a wrong, doubled or missing length write their
// request out by hand.
std::string Post(const std::string& body, const std::string& extraHeaders = "") {
    return "POST /echo HTTP/1.1\r\nHost: t\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request and its answer on a connection of its own.
std::string Ask(int port, const std::string& request, const char* from = "127.0.0.1") {
    // With "Connection: close" in the request the read ends as soon as the server closes; a
    // connection that is kept alive costs another 300 ms of silence.
    RawConnection conn(port, from);
    conn.Send(request);
    return conn.Read();
}

// A front whose handler echoes what it was given: "client body".
class EchoFront {
public:
    explicit EchoFront(HttpFrontConfig config = Fast()) {
        HttpFront::Hooks hooks;
        hooks.handle = [](const ServerRequest& req) {
            ServerReply r;
            r.body = req.client + " " + req.body;
            return r;
        };
        // The front calls this from its own threads while the test thread may be reading the list,
        // so both sides take _mutex, and Dropped() hands out a copy rather than a reference.
        hooks.dropped = [this](const std::string& addr, const std::string& why) {
            std::lock_guard lock(_mutex);
            _dropped.push_back(addr + ": " + why);
        };
        _front = std::make_unique<HttpFront>(std::move(config), std::move(hooks));
        std::string error;
        // Port 0 lets the system choose a free port, so tests do not collide; Bind returns the one
        // to connect to. It has to come before Run, which blocks and therefore gets a thread. The
        // constructor returns only once the front is running, so a test may connect at once.
        port = _front->Bind("127.0.0.1", 0, error);
        _thread = std::thread([this] {
            std::string e;
            _front->Run(e);
        });
        while (!_front->IsRunning()) std::this_thread::sleep_for(1ms);
    }
    // Stop has to come first, since it is what lets Run return and the join finish. Without the
    // join, destroying the running std::thread would terminate the process.
    ~EchoFront() {
        _front->Stop();
        _thread.join();
    }
    // Short limits keep the timing tests to a few seconds. Tests depend on these numbers: the
    // checks for connections that stay open must finish within the idle second, and the dripping
    // senders must outlast the two.
    static HttpFrontConfig Fast() {
        HttpFrontConfig c;
        c.workers = 4;
        c.ioThreads = 2;
        c.limits.idleSeconds = 1;
        c.limits.requestSeconds = 2;
        return c;
    }
    std::vector<std::string> Dropped() {
        std::lock_guard lock(_mutex);
        return _dropped;
    }
    HttpFront& front() { return *_front; }

    int port = 0;

private:
    std::unique_ptr<HttpFront> _front;
    std::thread _thread;
    std::mutex _mutex;
    std::vector<std::string> _dropped;
};

// Each case sends one request on a fresh connection and checks the first status and whether the
// server then closes. The second part matters as much as the first: after doubtful framing such as
// two different lengths, the bytes left over could be read as another request, so that connection
// must not be used again.
TEST(HttpFront, FramingAndSizeLimitsHaveTheirAnswers) {
    EchoFront server;
    // Forty lines of about 500 bytes make 20,350 bytes, and forty of about 1,000 make 40,350. Both
    // earn a 431, but only the larger request also costs the connection.
    std::string headers20k, headers40k, many;
    for (int i = 0; i < 40; ++i)
        headers20k += "X-F" + std::to_string(i) + ": " + std::string(500, 'a') + "\r\n";
    for (int i = 0; i < 40; ++i)
        headers40k += "X-F" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    // These 65 lines are only 640 bytes together, so it is their number and not their size that
    // brings the 431.
    for (int i = 0; i < 65; ++i) many += "X-F" + std::to_string(i) + ": 1\r\n";
    std::string chunks;
    // Chunk sizes are hexadecimal: 1000 is 4096 bytes, and six chunks make 24,576. No total is
    // announced, so the limit has to be applied while the body comes in. The "1 MB body announced"
    // case is the opposite: only 2,000 bytes are sent, and the 413 must come from the
    // Content-Length alone.
    for (int i = 0; i < 6; ++i) chunks += "1000\r\n" + std::string(4096, 'c') + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool closes;
    };
    const Case cases[] = {
        {"plain", Post("a=1"), 200, false},
        {"length and chunked",
         "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nTransfer-Encoding: "
         "chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n",
         400, true},
        {"two lengths", "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\na=1",
         400, true},
        {"the same length twice",
         "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\na=1", 200, false},
        {"a length that is a list", "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 3, 4\r\n\r\na=1", 400,
         true},
        {"space before the colon", "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length : 3\r\n\r\na=1", 400,
         true},
        {"unknown coding", "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\n\r\na=1", 501, true},
        {"chunked",
         "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n", 200,
         false},
        {"no Host in 1.1", "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1", 400, false},
        {"no Host in 1.0", "POST /echo HTTP/1.0\r\nContent-Length: 3\r\n\r\na=1", 200, true},
        {"20 KB of headers", Post("a=1", headers20k), 431, false},
        {"40 KB of headers", Post("a=1", headers40k), 431, true},
        {"65 headers", Post("a=1", many), 431, false},
        {"one 9 KB header", Post("a=1", "X-Long: " + std::string(9000, 'a') + "\r\n"), 400, false},
        {"20 KB body", Post(std::string(20000, 'b')), 413, false},
        {"1 MB body announced", Post(std::string(1000000, 'b')).substr(0, 2000), 413, true},
        {"24 KB chunked body",
         "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n", 413,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection conn(server.port);
        ASSERT_TRUE(conn.Send(c.request));
        std::string answer = conn.Read();
        // (libmicrohttpd 0.9.75 answers an unparsable length itself, writing the head twice.)
        auto statuses = Statuses(answer);
        // Only the first status counts, because one answer may carry two heads. Zero stands for no
        // answer, which matches no case and so fails with the text shown.
        EXPECT_EQ(statuses.empty() ? 0 : statuses[0], c.status) << answer.substr(0, 300);
        // Read may already have met the close; if not, wait for it. The 300 ms of quiet in Read
        // plus these 500 ms stay below the idle limit of one second, so a connection that should
        // stay open is not closed for idleness before this check ends.
        EXPECT_EQ(conn.closed() || conn.ClosedWithin(500ms), c.closes);
        if (c.status == 200) {
            // The echoed body shows that the request was also decoded: the chunked case must give
            // a=1 without its chunk sizes.
            EXPECT_NE(answer.find("127.0.0.1 a=1"), std::string::npos) << answer;
        }
    }
}

// A stop while every I/O thread is awake: turning new connections away must
// not race those threads (the library aborts the process when it does).
TEST(HttpFront, StopsRightAfterStartingWithEveryIoThreadAwake) {
    HttpFrontConfig config = EchoFront::Fast();
    config.ioThreads = 4;
    // The race depends on timing, so one round proves little. The answer is not read on purpose:
    // the round ends right after the send, `conn` closes first as the later local, and then the
    // server is stopped.
    for (int i = 0; i < 200; ++i) {
        EchoFront server(config);
        RawConnection conn(server.port);
        ASSERT_TRUE(conn.Send(Post("a=1")));
    }
}

// Every io thread has something to say about a client that goes away in the
// middle of its head; a stop must not let them say it into one place at once.
TEST(HttpFront, StopsWhileManyClientsGoAwayMidRequest) {
    HttpFrontConfig config = EchoFront::Fast();
    config.ioThreads = 4;
    config.limits.perAddress = 0;
    for (int round = 0; round < 10; ++round) {
        EchoFront server(config);
        std::vector<std::unique_ptr<RawConnection>> conns;
        for (int i = 0; i < 400; ++i) {
            conns.push_back(std::make_unique<RawConnection>(server.port));
            // The head breaks off inside a header line, without the blank line that ends it, so
            // the server is still waiting for the rest when the client goes away.
            conns.back()->Send("POST /echo HTTP/1.1\r\nHost: t\r\nX-Slow: a");
        }
        std::this_thread::sleep_for(20ms);  // accepted and read from
        // The io threads are still taking in the closes as the stop begins.
        conns.clear();
        // The EchoFront destructor calls Stop again at the end of the round, so Stop has to bear
        // being called twice.
        server.front().Stop();
    }
}

TEST(HttpFront, PipelinedRequestsAreAnsweredInOrder) {
    EchoFront server;
    RawConnection conn(server.port);
    // All four requests leave in one write, so the later ones already wait in the server's buffer
    // while the first is handled. The GET has no body to look for; only its status shows that it
    // was answered.
    ASSERT_TRUE(conn.Send(Post("n=1") + Post("n=2") + "GET /x HTTP/1.1\r\nHost: t\r\n\r\n" + Post("n=3")));
    std::string answers;
    // The answers may come in several pieces, so statuses are counted anew after each read until
    // there are four.
    for (int i = 0; i < 20 && Statuses(answers).size() < 4; ++i) answers += conn.Read(100ms);
    ASSERT_EQ(Statuses(answers), (std::vector<int>{200, 200, 200, 200}));
    size_t one = answers.find(" n=1"), two = answers.find(" n=2"), three = answers.find(" n=3");
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    // A missing n=3 would give npos, the largest size_t, and the comparison above would still
    // pass; this check rules that out.
    EXPECT_NE(three, std::string::npos);
    EXPECT_FALSE(conn.closed());
}

TEST(HttpFront, IdleAndDrippingSendersAreClosedWhileOthersAreServed) {
    EchoFront server;  // idle 1 s, a request must be whole within 2 s
    RawConnection idle(server.port);
    std::vector<std::unique_ptr<RawConnection>> drips;
    // Fifty slow senders against four workers and two io threads: if a half-sent request held a
    // thread, the normal client below would get no answer.
    for (int i = 0; i < 50; ++i) drips.push_back(std::make_unique<RawConnection>(server.port));
    // The head is 38 bytes, and 3.5 seconds at one byte per 200 ms send about 18 of them, so it
    // never gets as far as its end.
    const std::string head = "POST /echo HTTP/1.1\r\nHost: t\r\nX-Slow: ";
    auto start = std::chrono::steady_clock::now();
    bool answeredMeanwhile = false;
    // A byte every 200 ms is progress to an idle timer, never a whole request.
    for (size_t i = 0; std::chrono::steady_clock::now() - start < 3500ms; ++i) {
        for (auto& d : drips) d->Send(std::string(1, i < head.size() ? head[i] : 'a'));
        // The sixth pass comes about one second in, when the dripping senders are still within
        // their two seconds, so the normal request is served beside them and not after they are
        // gone.
        if (i == 5) {
            RawConnection normal(server.port);
            normal.Send(Post("a=1"));
            answeredMeanwhile = Statuses(normal.Read()) == std::vector<int>{200};
        }
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(answeredMeanwhile);
    EXPECT_TRUE(idle.ClosedWithin(100ms));
    size_t closed = 0;
    for (auto& d : drips) closed += d->ClosedWithin(100ms);
    EXPECT_EQ(closed, drips.size());
    auto dropped = server.Dropped();
    // At least as many, because the silent connection may be reported too. The text checked next
    // must name the configured requestSeconds, 2 in Fast().
    EXPECT_GE(dropped.size(), drips.size());
    EXPECT_EQ(dropped.front(), "127.0.0.1: no whole request within 2 s");
}

TEST(HttpFront, AnAddressGetsAtMostItsCapOfConnectionsAndTrustedProxiesNone) {
    HttpFrontConfig config = EchoFront::Fast();
    config.limits.perAddress = 3;
    // The held connections sit idle through the steps below. Ten seconds keep the timers from
    // closing them, so that the cap alone explains a close.
    config.limits.idleSeconds = 10;
    config.limits.requestSeconds = 10;
    std::string error;
    config.trustedProxies = *ParseCidrList("127.0.0.9", error);
    EchoFront server(config);
    const std::string once = Post("a=1", "Connection: close\r\n");
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(server.port));
        held.back()->Send(Post("a=1"));  // answered: accepted and counted, still open
        EXPECT_EQ(Statuses(held.back()->Read()), std::vector<int>{200});
    }
    RawConnection over(server.port);
    // No request was sent on the fourth connection, so the close answers the connection itself.
    // The next line shows that another address has a count of its own.
    EXPECT_TRUE(over.ClosedWithin(1000ms));
    EXPECT_EQ(Statuses(Ask(server.port, once, "127.0.0.2")), std::vector<int>{200});
    // A proxy carries many players' connections.
    std::vector<std::unique_ptr<RawConnection>> proxy;
    // All six, twice the cap, are opened before the first one sends, so they are held at the same
    // time and a cap applied to the proxy would show.
    for (int i = 0; i < 6; ++i) proxy.push_back(std::make_unique<RawConnection>(server.port, "127.0.0.9"));
    for (auto& p : proxy) {
        p->Send(once);
        EXPECT_EQ(Statuses(p->Read()), std::vector<int>{200});
    }
    // The held ones still work, and a slot frees when one goes.
    held[0]->Send(once);
    EXPECT_EQ(Statuses(held[0]->Read()), std::vector<int>{200});
    // The test still holds its end of the socket, so it is the server's own close, asked for by
    // the header, that has to free the slot.
    EXPECT_TRUE(held[0]->ClosedWithin(1000ms));
    // The server counts the close on its own thread, a moment after the client sees it.
    std::vector<int> freed;
    // While the old connection is still counted, a try is turned away without a status and gives
    // an empty list, so the loop goes on, with pauses of at most about two seconds in all.
    for (int attempt = 0; attempt < 40 && freed != std::vector<int>{200}; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(50ms);
        freed = Statuses(Ask(server.port, once));
    }
    EXPECT_EQ(freed, std::vector<int>{200});
    // The first entry belongs to `over`; tries refused while the slot was still taken can only
    // come after it.
    EXPECT_EQ(server.Dropped().at(0), "127.0.0.1: too many connections from this address");
}

TEST(HttpFront, ForwardedForCountsOnlyFromTrustedProxies) {
    HttpFrontConfig config = EchoFront::Fast();
    std::string error;
    config.trustedProxies = *ParseCidrList("127.0.0.8/31", error);  // .8 and .9
    EchoFront server(config);
    struct Case {
        const char* from;
        std::string forwarded;
        std::string client;
    };
    const Case cases[] = {
        {"127.0.0.1", "X-Forwarded-For: 203.0.113.5\r\n", "127.0.0.1"},  // not a proxy of ours
        {"127.0.0.9", "X-Forwarded-For: 203.0.113.5\r\n", "203.0.113.5"},
        {"127.0.0.9", "", "127.0.0.9"},
        // The client may send its own header; only what our proxies appended counts.
        {"127.0.0.9", "X-Forwarded-For: 10.1.1.1, 203.0.113.5\r\n", "203.0.113.5"},
        {"127.0.0.9", "X-Forwarded-For: 203.0.113.5, 127.0.0.8\r\n", "203.0.113.5"},
        {"127.0.0.9", "X-Forwarded-For: 10.1.1.1\r\nX-Forwarded-For: 198.51.100.7\r\n", "198.51.100.7"},
        {"127.0.0.9", "X-Forwarded-For: 203.0.113.5, junk\r\n", "127.0.0.9"},
        {"127.0.0.9", "X-Forwarded-For: 2001:db8::1\r\n", "2001:db8::1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.forwarded);
        std::string answer = Ask(server.port, Post("a=1", "Connection: close\r\n" + c.forwarded), c.from);
        // Matching from the blank line on compares the whole address at the start of the body, not
        // just its tail.
        EXPECT_NE(answer.find("\r\n\r\n" + c.client + " a=1"), std::string::npos) << answer;
    }
}

TEST(ClientAddress, ProxyListsParseOrSayWhy) {
    std::string error;
    auto list = ParseCidrList("10.0.0.0/8, 192.0.2.7,2001:db8::/32", error);
    ASSERT_TRUE(list);
    EXPECT_TRUE((*list)[0].Contains("10.200.3.4"));
    EXPECT_FALSE((*list)[0].Contains("11.0.0.1"));
    EXPECT_TRUE((*list)[1].Contains("192.0.2.7"));
    EXPECT_FALSE((*list)[1].Contains("192.0.2.8"));
    EXPECT_TRUE((*list)[2].Contains("2001:db8:ffff::1"));
    EXPECT_TRUE((*list)[0].Contains("::ffff:10.0.0.1"));  // IPv4 through a dual-stack socket
    for (const char* bad :
         {"", "10.0.0.0/33", "10.0.0/8", "host.example", "10.0.0.0/", "::/129", "1.2.3.4/-1"}) {
        // An empty list is an error and not a list of nobody. A prefix may not exceed the address,
        // 32 bits for IPv4 and 128 for IPv6, and a host name is refused rather than looked up.
        EXPECT_FALSE(ParseCidrList(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// A ranking server over SQLite whose front the test configures.
class RankServerOn {
public:
    explicit RankServerOn(RankServerConfig config) {
        // The store is opened first because the server is built on a reference to it.
        _store = OpenStore("sqlite:" + _dir / "rank.db", "");
        config.log = nullptr;
        _server = std::make_unique<RankServer>(*_store, std::move(config));
        port = _server->Bind("127.0.0.1", 0);
        _thread = std::thread([this] { _server->Run(); });
        while (!_server->IsRunning()) std::this_thread::sleep_for(1ms);
    }
    ~RankServerOn() {
        _server->Stop();
        _thread.join();
    }
    RankServer& server() { return *_server; }
    int port = 0;

private:
    // Members are destroyed in reverse order, so the directory goes last, after the server and the
    // store whose database file lies in it.
    TempDir _dir{"orchard-front"};
    std::unique_ptr<RankStore> _store;
    std::unique_ptr<RankServer> _server;
    std::thread _thread;
};

// The Content-Length of 4 is fixed to the body id=1; change them together.
std::string RankQuery(const std::string& extraHeaders = "") {
    return "POST /myapp/app004/v1/select_today_rank.php HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Content-Length: 4\r\n\r\nid=1";
}

TEST(HttpFront, A429SaysWhenToComeBackAndProxiedClientsHaveTheirOwnRate) {
    RankServerConfig config;
    config.rateLimit = 1;  // bursts of 2
    std::string error;
    config.http.trustedProxies = *ParseCidrList("127.0.0.9", error);
    RankServerOn rankd(config);
    // Sends eight requests, each on its own connection, and returns their statuses with the last
    // Retry-After seen. A request without an answer counts as 0, so it is neither a success nor a
    // refusal.
    auto burst = [&](const char* from, const std::string& forwarded) {
        std::vector<int> statuses;
        std::string retryAfter;
        for (int i = 0; i < 8; ++i) {
            std::string answer = Ask(rankd.port, RankQuery(forwarded), from);
            auto s = Statuses(answer);
            statuses.push_back(s.empty() ? 0 : s[0]);
            std::smatch m;
            if (std::regex_search(answer, m, std::regex("Retry-After: (\\d+)\r\n"))) retryAfter = m[1];
        }
        return std::make_pair(statuses, retryAfter);
    };
    // The burst, then refusals (one more may refill on a slow machine).
    auto limited = [](const std::vector<int>& statuses) {
        // Of eight requests two pass on the burst, which leaves six refusals; one token may come
        // back meanwhile, hence at least five.
        return statuses[0] == 200 && statuses[1] == 200 &&
               std::count(statuses.begin(), statuses.end(), 429) >= 5;
    };
    auto [direct, retry] = burst("127.0.0.1", "");
    EXPECT_TRUE(limited(direct)) << ::testing::PrintToString(direct);
    EXPECT_EQ(retry, "1");  // under a second to the next token, rounded up
    // Two players behind the same proxy do not share a bucket.
    auto first = burst("127.0.0.9", "X-Forwarded-For: 203.0.113.1\r\n").first;
    EXPECT_TRUE(limited(first)) << ::testing::PrintToString(first);
    // The first player has just emptied its bucket through this proxy, so a shared bucket would
    // very likely answer this request with 429.
    EXPECT_EQ(burst("127.0.0.9", "X-Forwarded-For: 203.0.113.2\r\n").first[0], 200);
}

TEST(HttpFront, ContentTypeMustBeTheFormTypeParametersAllowed) {
    RankServerConfig config;
    // All the cases come from one address in quick succession, and a limit such as the 1 used
    // above would answer some of them with 429 instead.
    config.rateLimit = 0;
    RankServerOn rankd(config);
    struct Case {
        const char* type;
        int status;
    };
    // The type is compared whole and without regard to case up to the semicolon. A longer name
    // that merely starts with it does not count, nor does the form type given as a parameter of
    // another type.
    const Case cases[] = {
        {"application/x-www-form-urlencoded", 200},
        {"application/x-www-form-urlencoded; charset=UTF-8", 200},
        {"Application/X-WWW-Form-URLEncoded", 200},
        {"application/x-www-form-urlencodedx", 415},
        {"application/x-www-form-urlencoded-not", 415},
        {"text/plain; application/x-www-form-urlencoded", 415},
        {"", 415},
    };
    for (const Case& c : cases) {
        std::string request =
            "POST /myapp/app004/v1/select_today_rank.php HTTP/1.1\r\nHost: t\r\n"
            "Connection: close\r\nContent-Type: " +
            std::string(c.type) + "\r\nContent-Length: 4\r\n\r\nid=1";
        EXPECT_EQ(Statuses(Ask(rankd.port, request)), std::vector<int>{c.status}) << c.type;
    }
}

// openssl makes a self-signed certificate for 127.0.0.1; curl checks it.
class Certificate {
public:
    Certificate(const TempDir& dir, const std::string& name)
        : cert(dir / (name + ".crt")), key(dir / (name + ".key")) {
        // The subjectAltName is needed because curl compares the address in the URL with the
        // certificate. -nodes leaves the key without a passphrase, so the server can load it
        // unattended.
        std::string cmd =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" + name +
            " -addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " 2>/dev/null";
        made = std::system(cmd.c_str()) == 0;
    }
    std::string cert, key;
    bool made = false;
};

// The status of GET /healthz over HTTPS trusting only `ca`, 0 when the handshake or the check fails.
long HttpsHealth(int port, const std::string& ca) {
    CURL* curl = curl_easy_init();
    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/healthz";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // A self-signed certificate is its own authority, so a 200 shows that the server presented
    // exactly the certificate in `ca`. The test below uses this to tell which pair is being
    // served.
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // Keeps libcurl from using signals for its timeouts, since server threads run in the same
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    // Returning the full size tells libcurl that the body was taken; without a callback it would
    // print it to stdout. The plus turns the lambda into a plain function pointer, which the
    // variadic curl_easy_setopt needs.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

TEST(HttpFront, ServesHttpsAndTakesANewCertificateWithoutARestart) {
    TempDir dir("orchard-tls");
    Certificate first(dir, "first"), second(dir, "second");
    ASSERT_TRUE(first.made && second.made) << "openssl req failed";
    const std::string cert = dir / "live.crt", key = dir / "live.key";
    // The server is pointed at copies, so the pair can be swapped under fixed paths while the
    // originals stay available for checking.
    std::filesystem::copy_file(first.cert, cert);
    std::filesystem::copy_file(first.key, key);

    RankServerConfig config;
    config.http.tlsCert = cert;
    config.http.tlsKey = key;
    RankServerOn rankd(config);
    EXPECT_EQ(HttpsHealth(rankd.port, first.cert), 200);
    EXPECT_EQ(HttpsHealth(rankd.port, second.cert), 0);
    RawConnection plain(rankd.port);  // plain HTTP to the TLS port gets nothing served
    plain.Send("GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_TRUE(Statuses(plain.Read()).empty());

    // Without overwrite_existing, copy_file fails on a file that is already there. Both files are
    // replaced before the reload, because a new certificate beside the old key would be a pair
    // that does not match.
    std::filesystem::copy_file(second.cert, cert, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(second.key, key, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(rankd.server().ReloadTls());
    EXPECT_EQ(HttpsHealth(rankd.port, second.cert), 200);
    EXPECT_EQ(HttpsHealth(rankd.port, first.cert), 0);

    // A key that does not belong to the certificate is refused; the served pair stays.
    std::filesystem::copy_file(first.key, key, std::filesystem::copy_options::overwrite_existing);
    // At this point live.crt is the second certificate and live.key the first key. The reload has
    // to report failure, and the next request must still be served with the second pair.
    EXPECT_FALSE(rankd.server().ReloadTls());
    EXPECT_EQ(HttpsHealth(rankd.port, second.cert), 200);
}

}  // namespace
