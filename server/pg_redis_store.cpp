#include "pg_redis_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <pqxx/pqxx>
#include <thread>
#include <unordered_map>

#include "redis_link.h"

namespace {

const char* SCHEMA = R"(
SELECT pg_advisory_xact_lock(73410001);
CREATE TABLE IF NOT EXISTS players(
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name text NOT NULL,
  secret_hash text NOT NULL, created_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS records(
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, player_id bigint NOT NULL REFERENCES players(id),
  score bigint NOT NULL, clear_num bigint NOT NULL, created_at bigint NOT NULL);
ALTER TABLE records ADD COLUMN IF NOT EXISTS verified boolean NOT NULL DEFAULT false;
CREATE INDEX IF NOT EXISTS records_player_at ON records(player_id, created_at);
CREATE INDEX IF NOT EXISTS records_at ON records(created_at);
CREATE TABLE IF NOT EXISTS reports(
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, player_id bigint NOT NULL,
  body text NOT NULL, created_at bigint NOT NULL);
)";

// Offers scores to sorted sets. KEYS: the ready marker, then (set,
// first-reached hash) pairs; ARGV: one expiry per pair (0 = none), then
// (member, score, seq) triples, each offered to every pair. Keeps the best
// score (ZADD GT) and, for an equal one, the earlier seq, so offers in any
// order, twice, or during a refill agree. Answers whether the marker exists.
const char* OFFER = R"(
local sets = (#KEYS - 1) / 2
local members, scores, seqs = {}, {}, {}
for i = sets + 1, #ARGV, 3 do
  members[#members + 1] = ARGV[i]
  scores[#scores + 1] = tonumber(ARGV[i + 1])
  seqs[#seqs + 1] = tonumber(ARGV[i + 2])
end
for p = 1, sets do
  local z, h = KEYS[2 * p], KEYS[2 * p + 1]
  if #members > 0 then
    local cur = redis.call('ZMSCORE', z, unpack(members))
    local old = redis.call('HMGET', h, unpack(members))
    local zadd, hset = {}, {}
    for k = 1, #members do
      local c = cur[k] and tonumber(cur[k])
      local o = old[k] and tonumber(old[k])
      if (not c) or scores[k] > c then
        zadd[#zadd + 1] = scores[k]; zadd[#zadd + 1] = members[k]
        hset[#hset + 1] = members[k]; hset[#hset + 1] = seqs[k]
      elseif scores[k] == c and ((not o) or seqs[k] < o) then
        hset[#hset + 1] = members[k]; hset[#hset + 1] = seqs[k]
      end
    end
    if #zadd > 0 then redis.call('ZADD', z, 'GT', unpack(zadd)) end
    if #hset > 0 then redis.call('HSET', h, unpack(hset)) end
  end
  local ttl = tonumber(ARGV[p])
  if ttl > 0 then
    redis.call('EXPIRE', z, ttl)
    redis.call('EXPIRE', h, ttl)
  end
end
return redis.call('EXISTS', KEYS[1])
)";

// KEYS ready, set, hash; ARGV member, n, tie cap. Returns ready, the number
// of strictly higher scores than the member's (-1: none), the set's size,
// then member, score, seq for the top n and everyone tied with the n-th.
const char* STANDING = R"(
local ready = redis.call('EXISTS', KEYS[1])
local mine = redis.call('ZSCORE', KEYS[2], ARGV[1])
local higher = -1
if mine then higher = redis.call('ZCOUNT', KEYS[2], '(' .. mine, '+inf') end
local out = {ready, higher, redis.call('ZCARD', KEYS[2])}
local n = tonumber(ARGV[2])
if n == 0 then return out end
local top = redis.call('ZREVRANGE', KEYS[2], 0, n - 1, 'WITHSCORES')
local members, scores, seen = {}, {}, {}
for i = 1, #top, 2 do
  members[#members + 1] = top[i]; scores[#scores + 1] = top[i + 1]; seen[top[i]] = true
end
if #members == n then
  local last = top[#top]
  for _, m in ipairs(redis.call('ZRANGEBYSCORE', KEYS[2], last, last, 'LIMIT', 0, tonumber(ARGV[3]))) do
    if not seen[m] then members[#members + 1] = m; scores[#scores + 1] = last end
  end
end
if #members > 0 then
  local seqs = redis.call('HMGET', KEYS[3], unpack(members))
  for i = 1, #members do
    out[#out + 1] = members[i]; out[#out + 1] = scores[i]; out[#out + 1] = seqs[i] or '0'
  end
end
return out
)";

const std::string READY = "orchard:ready";
const std::string REBUILD_LOCK = "orchard:rebuilding";
constexpr int DAY_TTL = 3 * 24 * 3600, MONTH_TTL = 70 * 24 * 3600;
constexpr size_t TIE_CAP = 2000;

struct SetKeys {
    std::string set, first;
    int ttl;
};
SetKeys AllTime() {
    return {"orchard:rank:all", "orchard:first:all", 0};
}
SetKeys Day(int32_t key) {
    return {"orchard:rank:day:" + std::to_string(key), "orchard:first:day:" + std::to_string(key), DAY_TTL};
}
SetKeys Month(int32_t key) {
    return {"orchard:rank:month:" + std::to_string(key), "orchard:first:month:" + std::to_string(key),
            MONTH_TTL};
}

std::string Hex(const SecretHash& h) {
    static const char HEX[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : h) {
        s += HEX[b >> 4];
        s += HEX[b & 15];
    }
    return s;
}

std::optional<SecretHash> FromHex(const std::string& s) {
    SecretHash h{};
    if (s.size() != h.size() * 2) return std::nullopt;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (size_t i = 0; i < h.size(); ++i) h[i] = uint8_t(nibble(s[2 * i]) * 16 + nibble(s[2 * i + 1]));
    return h;
}

int64_t ToInt(const RedisReply& r) {
    if (r.kind == RedisReply::Kind::Integer) return r.integer;
    if (r.kind == RedisReply::Kind::String) return std::stoll(r.text);
    return 0;
}

class PgRedisStore final : public RankStore {
public:
    PgRedisStore(const std::string& pgUrl, const std::string& redisUrl) : _pgUrl(pgUrl), _redis(redisUrl) {
        Pg([](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec(SCHEMA);
            w.commit();
        });
    }

    std::optional<SecretHash> FindPlayer(uint32_t id) override {
        return Pg([&](pqxx::connection& c) -> std::optional<SecretHash> {
            pqxx::nontransaction w(c);
            pqxx::result r = w.exec_prepared("find_player", int64_t(id));
            if (r.empty()) return std::nullopt;
            return FromHex(r[0][0].as<std::string>()).value_or(SecretHash{});
        });
    }

    uint32_t CreatePlayer(const std::string& name, const SecretHash& hash, int64_t at) override {
        return Pg([&](pqxx::connection& c) {
            pqxx::work w(c);
            uint32_t id = InsertPlayer(w, name, hash, at);
            w.commit();
            return id;
        });
    }

    void RenamePlayer(uint32_t id, const std::string& name) override {
        Pg([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_prepared("rename", int64_t(id), name);
            w.commit();
        });
    }

    uint32_t InsertRecord(const NewRecord& rec) override {
        auto [player, recordId] = Pg([&](pqxx::connection& c) {
            pqxx::work w(c);
            uint32_t player = rec.playerId;
            if (player == 0)
                player = InsertPlayer(w, rec.name, rec.secretHash, rec.at);
            else if (!rec.name.empty())
                w.exec_prepared("rename_if_changed", int64_t(player), rec.name);
            int64_t recordId = w.exec_prepared1("insert_record", int64_t(player), int64_t(rec.score),
                                                int64_t(rec.clearNum), rec.at, rec.verified)[0]
                                   .as<int64_t>();
            w.commit();
            return std::pair{player, recordId};
        });
        // The record is durable now. A ranking that misses it (Redis down)
        // is refilled from PostgreSQL once Redis answers again.
        try {
            Periods p = PeriodsAt(rec.at);
            Offer({AllTime(), Day(p.day.key), Month(p.month.key)}, player, rec.score, recordId, rec.at);
        } catch (const StoreError& e) {
            _redisMissed = true;
            std::fprintf(stderr, "{\"warning\":\"ranking not updated, refill pending\",\"why\":\"%s\"}\n",
                         e.what());
        }
        return player;
    }

    void InsertReport(uint32_t id, const std::string& text, int64_t at) override {
        Pg([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_prepared("insert_report", int64_t(id), text, at);
            w.commit();
        });
    }

    RankToday TodayRank(uint32_t id, int64_t now) override {
        Periods p = PeriodsAt(now);
        Standing s = Stand(Day(p.day.key), id, 0, now);
        RankToday r;
        r.total = uint32_t(s.size);
        r.myRank = s.rank;
        r.todayMyDataCnt = Pg([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec_prepared1("count_records", int64_t(id), p.day.start, p.day.end)[0].as<uint32_t>();
        });
        return r;
    }

    RankDisplayInfo RankList(uint32_t id, Wire::PeriodCode period, int64_t now) override {
        Periods p = PeriodsAt(now);
        SetKeys keys = period == Wire::PeriodCode::Today   ? Day(p.day.key)
                       : period == Wire::PeriodCode::Month ? Month(p.month.key)
                                                           : AllTime();
        Standing s = Stand(keys, id, RANK_LIST_MAX, now);
        RankDisplayInfo info;
        info.myRank = s.rank;
        if (s.top.empty()) return info;
        std::string ids = "{";
        for (const auto& e : s.top) ids += (ids.size() > 1 ? "," : "") + std::to_string(e.player);
        ids += "}";
        std::unordered_map<uint32_t, std::string> names = Pg([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            std::unordered_map<uint32_t, std::string> out;
            for (const auto& row : w.exec_prepared("names", ids))
                out[row[0].as<uint32_t>()] = row[1].as<std::string>();
            return out;
        });
        for (const auto& e : s.top) info.rankList.push_back(RankDisplayList{names[e.player], e.score, 0, 0});
        return info;
    }

    uint64_t CountRecords() override {
        return Pg([](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec("SELECT count(*) FROM records")[0][0].as<uint64_t>();
        });
    }

private:
    struct Entry {
        uint32_t player;
        uint32_t score;
        int64_t seq;
    };
    struct Standing {
        uint32_t rank = 0;
        int64_t size = 0;
        std::vector<Entry> top;
    };

    // Runs `f` on a pooled connection; a broken one is dropped.
    template <typename F>
    auto Pg(F&& f) -> decltype(f(std::declval<pqxx::connection&>())) {
        std::unique_ptr<pqxx::connection> c;
        {
            std::lock_guard lock(_pgMutex);
            if (!_pgIdle.empty()) {
                c = std::move(_pgIdle.back());
                _pgIdle.pop_back();
            }
        }
        try {
            if (!c) c = Connect();
            auto give = [&] {
                std::lock_guard lock(_pgMutex);
                _pgIdle.push_back(std::move(c));
            };
            if constexpr (std::is_void_v<decltype(f(*c))>) {
                f(*c);
                give();
            } else {
                auto r = f(*c);
                give();
                return r;
            }
        } catch (
            const pqxx::failure& e) {  // broken connections and SQL errors alike; the connection is dropped
            throw StoreError(std::string("postgresql: ") + e.what());
        }
    }

    std::unique_ptr<pqxx::connection> Connect() {
        auto c = std::make_unique<pqxx::connection>(_pgUrl);
        c->prepare("find_player", "SELECT secret_hash FROM players WHERE id = $1");
        c->prepare("insert_player",
                   "INSERT INTO players(name, secret_hash, created_at) VALUES($1, $2, $3) RETURNING id");
        c->prepare("rename", "UPDATE players SET name = $2 WHERE id = $1");
        c->prepare("rename_if_changed", "UPDATE players SET name = $2 WHERE id = $1 AND name <> $2");
        c->prepare("insert_record",
                   "INSERT INTO records(player_id, score, clear_num, created_at, verified) "
                   "VALUES($1, $2, $3, $4, $5) RETURNING id");
        c->prepare("insert_report", "INSERT INTO reports(player_id, body, created_at) VALUES($1, $2, $3)");
        c->prepare(
            "count_records",
            "SELECT count(*) FROM records WHERE player_id = $1 AND created_at >= $2 AND created_at < $3");
        c->prepare("names", "SELECT id, name FROM players WHERE id = ANY($1::bigint[])");
        c->prepare("bests",
                   "SELECT DISTINCT ON (player_id) player_id, score, id FROM records "
                   "WHERE created_at >= $1 AND created_at < $2 ORDER BY player_id, score DESC, id");
        return c;
    }

    static uint32_t InsertPlayer(pqxx::work& w, const std::string& name, const SecretHash& hash, int64_t at) {
        int64_t id = w.exec_prepared1("insert_player", name, Hex(hash), at)[0].as<int64_t>();
        if (id <= 0 || id > int64_t(UINT32_MAX)) throw StoreError("player ids exhausted");
        return uint32_t(id);
    }

    void Offer(const std::vector<SetKeys>& sets, uint32_t player, uint32_t score, int64_t seq, int64_t now) {
        std::vector<std::string> args = OfferCommand(sets);
        args.insert(args.end(), {std::to_string(player), std::to_string(score), std::to_string(seq)});
        if (ToInt(RedisCommand(args)) == 0) Refill(now);
    }

    static std::vector<std::string> OfferCommand(const std::vector<SetKeys>& sets) {
        std::vector<std::string> args = {"EVAL", OFFER, std::to_string(1 + 2 * sets.size()), READY};
        for (const auto& k : sets) args.insert(args.end(), {k.set, k.first});
        for (const auto& k : sets) args.push_back(std::to_string(k.ttl));
        return args;
    }

    Standing Stand(const SetKeys& keys, uint32_t player, size_t n, int64_t now) {
        std::vector<std::string> args = {"EVAL",
                                         STANDING,
                                         "3",
                                         READY,
                                         keys.set,
                                         keys.first,
                                         std::to_string(player),
                                         std::to_string(n),
                                         std::to_string(TIE_CAP)};
        RedisReply r = RedisCommand(args);
        if (r.items.size() < 3) throw StoreError("redis: unexpected standing reply");
        if (ToInt(r.items[0]) == 0) {
            Refill(now);
            r = RedisCommand(args);
            if (r.items.size() < 3) throw StoreError("redis: unexpected standing reply");
        }
        Standing s;
        int64_t higher = ToInt(r.items[1]);
        s.rank = higher < 0 ? 0 : uint32_t(higher + 1);
        s.size = ToInt(r.items[2]);
        for (size_t i = 3; i + 2 < r.items.size(); i += 3)
            s.top.push_back({uint32_t(ToInt(r.items[i])), uint32_t(std::stod(r.items[i + 1].text)),
                             ToInt(r.items[i + 2])});
        std::sort(s.top.begin(), s.top.end(), [](const Entry& a, const Entry& b) {
            return a.score != b.score ? a.score > b.score : a.seq < b.seq;
        });
        if (s.top.size() > n) s.top.resize(n);
        return s;
    }

    // Redis commands, first telling everyone to refill when an earlier
    // update went missing.
    RedisReply RedisCommand(const std::vector<std::string>& args) {
        if (_redisMissed.exchange(false)) {
            try {
                _redis.Command({"DEL", READY});
            } catch (...) {
                _redisMissed = true;
                throw;
            }
        }
        try {
            return _redis.Command(args);
        } catch (const StoreError&) {
            _redisMissed = true;  // it may come back empty, or without this process's writes
            throw;
        }
    }

    // Refills the current periods' sets from PostgreSQL. One process does it
    // (a lock key); the others wait for the ready marker.
    void Refill(int64_t now) {
        std::lock_guard local(_refillMutex);
        if (ToInt(_redis.Command({"EXISTS", READY})) == 1) return;
        RedisReply lock = _redis.Command({"SET", REBUILD_LOCK, "1", "NX", "EX", "300"});
        if (lock.kind == RedisReply::Kind::Nil) {
            for (int i = 0; i < 1200; ++i) {
                if (ToInt(_redis.Command({"EXISTS", READY})) == 1) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            throw StoreError("redis: waited too long for the ranking refill");
        }
        auto started = std::chrono::steady_clock::now();
        Periods p = PeriodsAt(now);
        size_t offered = 0;
        try {
            struct Span {
                SetKeys keys;
                int64_t start, end;
            };
            for (const Span& span :
                 {Span{AllTime(), INT64_MIN, INT64_MAX}, Span{Month(p.month.key), p.month.start, p.month.end},
                  Span{Day(p.day.key), p.day.start, p.day.end}}) {
                pqxx::result bests = Pg([&](pqxx::connection& c) {
                    pqxx::nontransaction w(c);
                    return w.exec_prepared("bests", span.start, span.end);
                });
                // 1000 players per script call, 16 calls per round trip.
                std::vector<std::vector<std::string>> batch;
                for (const auto& row : bests) {
                    if (batch.empty() || batch.back().size() >= 7 + 3 * 1000) {
                        if (batch.size() == 16) {
                            _redis.Pipeline(batch);
                            batch.clear();
                        }
                        batch.push_back(OfferCommand({span.keys}));
                    }
                    batch.back().insert(batch.back().end(), {row[0].c_str(), row[1].c_str(), row[2].c_str()});
                    ++offered;
                }
                if (!batch.empty()) _redis.Pipeline(batch);
            }
            _redis.Pipeline({{"SET", READY, "1"}, {"DEL", REBUILD_LOCK}});
        } catch (...) {
            try {
                _redis.Command({"DEL", REBUILD_LOCK});
            } catch (...) {
            }
            throw;
        }
        std::fprintf(stderr, "{\"refilled\":%zu,\"ms\":%lld}\n", offered,
                     (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count());
    }

    const std::string _pgUrl;
    std::mutex _pgMutex;
    std::vector<std::unique_ptr<pqxx::connection>> _pgIdle;
    RedisLink _redis;
    std::atomic<bool> _redisMissed{false};
    std::mutex _refillMutex;
};

}  // namespace

std::unique_ptr<RankStore> OpenPgRedisStore(const std::string& postgresUrl, const std::string& redisUrl) {
    try {
        return std::make_unique<PgRedisStore>(postgresUrl, redisUrl);
    } catch (const pqxx::failure& e) {
        throw StoreError(std::string("postgresql: ") + e.what());
    }
}
