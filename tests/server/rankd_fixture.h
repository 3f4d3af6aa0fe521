#pragma once
// An in-process orchard-rankd on a loopback port, with a clock the test sets,
// over either backend, and a plain HTTP client that speaks the game's forms.

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "protocol/wire.h"
#include "rank_server.h"
#include "rank_store.h"
#include "secret.h"
#include "services.h"

enum class Backend { Sqlite, PgRedis };

// PostgreSQL and Redis for the whole test binary, started on first use.
struct SharedServices {
    Postgres pg;
    Redis redis;
    static SharedServices& Get() {
        static SharedServices s;
        return s;
    }
};

// 2024-01-31 12:00:00 in Asia/Tokyo, the zone the server tests run in.
inline constexpr int64_t T0 = 1706670000000;
inline constexpr int64_t HOUR = 3600 * 1000;

struct Answer {
    int status = 0;  // 0: no answer at all
    std::string body;
    std::string secret;  // the X-Orchard-Secret header, when there is one
};

struct Player {
    uint32_t id = 0;
    std::string secret;
};

class RankdClient {
public:
    explicit RankdClient(int port) : _http(std::make_unique<httplib::Client>("127.0.0.1", port)) {
        _http->set_tcp_nodelay(true);
        _http->set_read_timeout(10, 0);
    }

    Answer Post(std::string_view script, const Form::Fields& fields,
                const std::string& contentType = std::string(Wire::FORM_CONTENT_TYPE)) {
        return PostBody(std::string(Wire::BASE_PATH) + std::string(script), Form::Encode(fields),
                        contentType);
    }
    Answer PostBody(const std::string& path, const std::string& body,
                    const std::string& contentType = std::string(Wire::FORM_CONTENT_TYPE),
                    const httplib::Headers& headers = {}) {
        auto r = _http->Post(path.c_str(), headers, body, contentType.c_str());
        if (!r) return {};
        return {r->status, r->body, r->get_header_value(std::string(Wire::SECRET_HEADER))};
    }
    Answer Get(const std::string& path) {
        auto r = _http->Get(path.c_str());
        if (!r) return {};
        return {r->status, r->body, {}};
    }

    Player Register(const std::string& name) {
        Answer a = Post(Wire::INSERT_USER, {{"name", name}});
        return {Wire::ParseId(a.body).value_or(0), a.secret};
    }
    Answer Record(const Player& p, uint32_t score, const std::string& name = "") {
        return Post(Wire::INSERT_RECORD, {{"id", Wire::ToDecimal(p.id)},
                                          {"name", name},
                                          {"score", Wire::ToDecimal(score)},
                                          {"clearNum", "1"},
                                          {"secret", p.secret}});
    }
    RankToday Today(uint32_t id) {
        RankToday r;
        FromJson(Post(Wire::SELECT_TODAY_RANK, {{"id", Wire::ToDecimal(id)}}).body, r);
        return r;
    }
    RankDisplayInfo List(uint32_t id, Wire::PeriodCode period) {
        RankDisplayInfo r;
        FromJson(Post(Wire::SELECT_RANK_DISP_INFO,
                      {{"id", Wire::ToDecimal(id)}, {"period", Wire::ToDecimal(uint32_t(period))}})
                     .body,
                 r);
        return r;
    }

private:
    std::unique_ptr<httplib::Client> _http;
};

class Rankd {
public:
    explicit Rankd(Backend backend, uint32_t rateLimit = 0) : _backend(backend) {
        if (backend == Backend::Sqlite) {
            _db = "sqlite:" + _dir / "rank.db";
        } else {
            auto& s = SharedServices::Get();
            _db = s.pg.NewDatabase();
            s.redis.Flush();
            _redis = s.redis.Url();
        }
        _rateLimit = rateLimit;
        Start();
    }
    // Over a store that already holds data: a SQLite file ("sqlite:PATH"), or
    // a PostgreSQL database with the shared Redis.
    Rankd(std::string db, std::string redis)
        : _backend(redis.empty() ? Backend::Sqlite : Backend::PgRedis),
          _db(std::move(db)),
          _redis(std::move(redis)) {
        Start();
    }
    ~Rankd() { Stop(); }

    // A second server process over the same storage (PostgreSQL + Redis
    // only), or the same one again after Stop.
    void Start() {
        _store = OpenStore(_db, _redis);
        RankServerConfig config;
        config.rateLimit = _rateLimit;
        config.clock = [this] { return now.load(); };
        config.threads = 16;
        config.log = nullptr;
        _server = std::make_unique<RankServer>(*_store, config);
        _port = _server->Bind("127.0.0.1", 0);
        _thread = std::thread([this] { _server->Run(); });
        while (!_server->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        if (!_server) return;
        _server->Stop();
        _thread.join();
        _server.reset();
        _store.reset();
    }

    RankdClient Client() const { return RankdClient(_port); }
    RankStore& Store() { return *_store; }
    const std::string& Db() const { return _db; }
    const std::string& RedisUrl() const { return _redis; }
    Backend Kind() const { return _backend; }

    std::atomic<int64_t> now{T0};

private:
    Backend _backend;
    TempDir _dir{"orchard-rankd"};
    std::string _db, _redis;
    uint32_t _rateLimit = 0;
    std::unique_ptr<RankStore> _store;
    std::unique_ptr<RankServer> _server;
    std::thread _thread;
    int _port = 0;
};
