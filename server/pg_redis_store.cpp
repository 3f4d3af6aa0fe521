#include "pg_redis_store.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <pqxx/pqxx>
#include <random>
#include <semaphore>
#include <thread>
#include <unordered_map>

#include "batcher.h"
#include "pg_pool.h"
#include "redis_link.h"

namespace {

// `bests` holds each player's best per period (0 all time, yyyymm, yyyymmdd)
// in the record's own transaction, so ranks can be counted in PostgreSQL
// while Redis is being refilled, and the refill reads no more than one row a
// player. `ranking_outbox` lists the records Redis may not have taken yet.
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
CREATE TABLE IF NOT EXISTS bests(
  period integer NOT NULL, player_id bigint NOT NULL, score bigint NOT NULL, record_id bigint NOT NULL,
  PRIMARY KEY(period, player_id));
CREATE INDEX IF NOT EXISTS bests_order ON bests(period, score DESC, record_id) INCLUDE (player_id);
CREATE TABLE IF NOT EXISTS ranking_outbox(
  record_id bigint PRIMARY KEY, queued_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE IF NOT EXISTS ranking_meta(name text PRIMARY KEY, value text NOT NULL);
)";

// The periods of every record in zone $1: a store made before `bests`, or
// one whose zone changed, gets its bests from here.
const char* FILL_BESTS = R"(
INSERT INTO bests(period, player_id, score, record_id)
SELECT DISTINCT ON (p.period, r.player_id) p.period, r.player_id, r.score, r.id
FROM records r, LATERAL (VALUES (0),
  (to_char(to_timestamp(r.created_at / 1000.0) AT TIME ZONE $1, 'YYYYMM')::int),
  (to_char(to_timestamp(r.created_at / 1000.0) AT TIME ZONE $1, 'YYYYMMDD')::int)) p(period)
ORDER BY p.period, r.player_id, r.score DESC, r.id)";

// Offers scores to sorted sets. KEYS: the sets; ARGV, for each set: its
// expiry (0 = none), a count n, then n score and member pairs. ZADD GT keeps
// the best, so offers in any order, twice, or during a refill agree (who
// reached a tied score first is in `bests`).
const char* OFFER = R"(
local a = 1
for k = 1, #KEYS do
  local ttl, n = tonumber(ARGV[a]), tonumber(ARGV[a + 1])
  if n > 0 then redis.call('ZADD', KEYS[k], 'GT', unpack(ARGV, a + 2, a + 1 + 2 * n)) end
  if ttl > 0 then redis.call('EXPIRE', KEYS[k], ttl) end
  a = a + 2 + 2 * n
end
return 1
)";

// KEYS ready, set; ARGV member, n, tie cap. Returns ready (and nothing else
// when it is 0), the number of strictly higher scores than the member's (-1:
// none), the set's size, then member and score for the top n and everyone
// tied with the n-th.
const char* STANDING = R"(
local ready = redis.call('EXISTS', KEYS[1])
if ready == 0 then return {0} end
local mine = redis.call('ZSCORE', KEYS[2], ARGV[1])
local higher = -1
if mine then higher = redis.call('ZCOUNT', KEYS[2], '(' .. mine, '+inf') end
local out = {ready, higher, redis.call('ZCARD', KEYS[2])}
local n = tonumber(ARGV[2])
if n == 0 then return out end
local top = redis.call('ZREVRANGE', KEYS[2], 0, n - 1, 'WITHSCORES')
local seen = {}
for i = 1, #top, 2 do
  out[#out + 1] = top[i]; out[#out + 1] = top[i + 1]; seen[top[i]] = true
end
if #top == 2 * n then
  local last = top[#top]
  for _, m in ipairs(redis.call('ZRANGEBYSCORE', KEYS[2], last, last, 'LIMIT', 0, tonumber(ARGV[3]))) do
    if not seen[m] then out[#out + 1] = m; out[#out + 1] = last end
  end
end
return out
)";

// KEYS lock; ARGV token, ms. Extends a refill lock that is still ours.
const char* KEEP_LOCK = R"(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
return redis.call('PEXPIRE', KEYS[1], ARGV[2])
)";

// KEYS lock, ready; ARGV token, expiry (0 = none). Marks a set complete only
// when the lock is still ours: a flush during the refill took the lock and
// the set with it.
const char* FINISH_REFILL = R"(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
redis.call('SET', KEYS[2], '1')
if tonumber(ARGV[2]) > 0 then redis.call('EXPIRE', KEYS[2], ARGV[2]) end
redis.call('DEL', KEYS[1])
return 1
)";

// A batch of records, their bests, their outbox rows and their players'
// names in one statement (so in one commit). Arrays $1..$8: player, score,
// clear count, time, verified, month key, day key, name (empty: unchanged),
// one element a record. Answers each record's id by its place in the arrays
// (from 1). The bests take the batch's best per player and period (one
// player may send twice at once), in key order, so two batches lock rows
// alike; a player's last name in the batch is kept.
const char* INSERT_RECORDS = R"(
WITH t AS MATERIALIZED (
  SELECT nextval(pg_get_serial_sequence('records', 'id')) AS id, u.*
  FROM unnest($1::bigint[], $2::bigint[], $3::bigint[], $4::bigint[], $5::boolean[], $6::int[], $7::int[],
              $8::text[])
    WITH ORDINALITY AS u(player_id, score, clear_num, created_at, verified, month, day, name, ord)
), n AS (
  UPDATE players SET name = v.name
  FROM (SELECT DISTINCT ON (player_id) player_id, name FROM t WHERE name <> '' ORDER BY player_id, ord DESC) v
  WHERE players.id = v.player_id AND players.name <> v.name
), r AS (
  INSERT INTO records(id, player_id, score, clear_num, created_at, verified) OVERRIDING SYSTEM VALUE
  SELECT id, player_id, score, clear_num, created_at, verified FROM t
), q AS (
  INSERT INTO ranking_outbox(record_id) SELECT id FROM t
), b AS (
  INSERT INTO bests(period, player_id, score, record_id)
  SELECT DISTINCT ON (p.period, t.player_id) p.period, t.player_id, t.score, t.id
  FROM t, LATERAL (VALUES (0), (t.month), (t.day)) p(period)
  ORDER BY p.period, t.player_id, t.score DESC, t.id
  ON CONFLICT(period, player_id) DO UPDATE SET score = excluded.score, record_id = excluded.record_id
  WHERE excluded.score > bests.score OR (excluded.score = bests.score AND excluded.record_id < bests.record_id)
)
SELECT id, ord FROM t)";

// A batch that PostgreSQL refused (a constraint, a deadlock): nothing of it
// was stored, so each record may be tried again on its own.
struct BatchRefused : StoreError {
    using StoreError::StoreError;
};

constexpr int DAY_TTL = 3 * 24 * 3600, MONTH_TTL = 70 * 24 * 3600;
constexpr size_t TIE_CAP = 2000;
constexpr int LOCK_MS = 30000;
constexpr ptrdiff_t FALLBACK_COUNTS = 4;
// Inserts committed together: at most this many transactions at once, of at most this many records.
constexpr size_t INSERT_LEADERS = 8, INSERT_BATCH = 256;
// Today's ranks read together: at most this many batches at once, of at most this many.
constexpr size_t RANK_LEADERS = 8, RANK_BATCH = 256;
constexpr size_t PARALLEL_REFILL_ROWS = 200000;  // in `bests`, all periods
constexpr size_t REFILL_PAGE = 20000, OFFERS_PER_CALL = 1000, OUTBOX_PAGE = 2000;
// A record younger than this in the outbox is most likely still being
// offered by the request that wrote it.
constexpr const char* OUTBOX_GRACE = "5 seconds";

// A period's sorted set, the marker that says it holds every player's best,
// and the lock of the process refilling it.
struct SetKeys {
    std::string set, ready, lock;
    int ttl;
    int32_t period;  // in `bests`
};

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

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A text as an element of an array literal: quoted, with its quotes and
// backslashes escaped, so no text can end the element or the array.
std::string ArrayElement(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + '"';
}

// A database name as a key part: letters, digits and "_.-" stay, the rest
// is %XX, so no name can make a key of another deployment or a hash tag.
std::string KeyPart(const std::string& s) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
            out += char(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// Players' secret hashes as last read. A player is never deleted and their
// hash never changes, so a kept one stays true for every process; an id not
// found is asked again, as another process may create it any time.
class SecretCache {
public:
    std::optional<SecretHash> Find(uint32_t id) {
        std::lock_guard lock(_mutex);
        const Entry& e = _entries[id % SIZE];
        if (e.id != id || id == 0) return std::nullopt;
        return e.hash;
    }
    void Keep(uint32_t id, const SecretHash& hash) {
        std::lock_guard lock(_mutex);
        _entries[id % SIZE] = {id, hash};
    }

private:
    static constexpr size_t SIZE = 1 << 16;  // 2.3 MB
    struct Entry {
        uint32_t id = 0;
        SecretHash hash{};
    };
    std::mutex _mutex;
    std::vector<Entry> _entries = std::vector<Entry>(SIZE);
};

class PgRedisStore final : public RankStore {
public:
    PgRedisStore(const std::string& pgUrl, const std::string& redisUrl, const std::string& prefix)
        : _pg(pgUrl, Prepare), _redis(redisUrl) {
        const char* tz = std::getenv("TZ");
        const std::string zone = tz && *tz ? tz : "UTC";
        bool zoneChanged = false;
        _pg.Run([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec(SCHEMA);
            pqxx::result stored = w.exec_params("SELECT value FROM ranking_meta WHERE name = 'bests_zone'");
            if (stored.empty() || stored[0][0].as<std::string>() != zone) {
                // One time per store (or per change of --tz): every record's bests.
                zoneChanged = !stored.empty();
                auto started = std::chrono::steady_clock::now();
                w.exec("DELETE FROM bests");
                w.exec_params(FILL_BESTS, zone);
                w.exec_params(
                    "INSERT INTO ranking_meta VALUES('bests_zone', $1) ON CONFLICT(name) DO UPDATE SET value "
                    "= $1",
                    zone);
                std::fprintf(stderr, "{\"bests_filled\":true,\"tz\":\"%s\",\"ms\":%lld}\n", zone.c_str(),
                             (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - started)
                                 .count());
            }
            w.commit();
        });
        _prefix = "orchard:" + (prefix.empty() ? DeploymentName() : prefix) + ":";
        if (zoneChanged) ForgetDaysAndMonths();
        _worker = std::thread([this] { WorkerLoop(); });
    }

    ~PgRedisStore() override {
        {
            std::lock_guard lock(_workMutex);
            _stopping = true;
        }
        _work.notify_all();
        _worker.join();
    }

    std::optional<SecretHash> FindPlayer(uint32_t id) override {
        if (auto known = _secrets.Find(id)) return known;
        auto found = _pg.Run([&](pqxx::connection& c) -> std::optional<SecretHash> {
            pqxx::nontransaction w(c);
            pqxx::result r = w.exec_prepared("find_player", int64_t(id));
            if (r.empty()) return std::nullopt;
            return FromHex(r[0][0].as<std::string>()).value_or(SecretHash{});
        });
        if (found) _secrets.Keep(id, *found);
        return found;
    }

    uint32_t CreatePlayer(const std::string& name, const SecretHash& hash, int64_t at) override {
        return _pg.Run([&](pqxx::connection& c) {
            pqxx::work w(c);
            uint32_t id = InsertPlayer(w, name, hash, at);
            w.commit();
            return id;
        });
    }

    void RenamePlayer(uint32_t id, const std::string& name) override {
        _pg.Run([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_prepared("rename", int64_t(id), name);
            w.commit();
        });
    }

    uint32_t InsertRecord(const NewRecord& rec) override {
        Seen(rec.at);
        InsertJob job{&rec};
        _inserts.Call(job);
        return job.player;
    }

    void InsertReport(uint32_t id, const std::string& text, int64_t at) override {
        _pg.Run([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_prepared("insert_report", int64_t(id), text, at);
            w.commit();
        });
    }

    RankToday TodayRank(uint32_t id, int64_t now) override {
        Seen(now);
        RankJob job{id, now, {}};
        _ranks.Call(job);
        if (job.counted) {
            Standing s = StandInPostgres(PeriodsAt(now).day.key, id, 0);
            job.answer.total = uint32_t(s.size);
            job.answer.myRank = s.rank;
        }
        return job.answer;
    }

    RankDisplayInfo RankList(uint32_t id, Wire::PeriodCode period, int64_t now) override {
        Seen(now);
        Periods p = PeriodsAt(now);
        SetKeys keys = period == Wire::PeriodCode::Today   ? Day(p.day.key)
                       : period == Wire::PeriodCode::Month ? Month(p.month.key)
                                                           : AllTime();
        Standing s = Stand(keys, id, RANK_LIST_MAX);
        RankDisplayInfo info;
        info.myRank = s.rank;
        if (s.top.empty()) return info;
        std::string ids = "{";
        for (const auto& e : s.top) ids += (ids.size() > 1 ? "," : "") + std::to_string(e.player);
        ids += "}";
        // Who reached a tied score first, and the names.
        std::unordered_map<uint32_t, std::pair<int64_t, std::string>> rows =
            _pg.Run([&](pqxx::connection& c) {
                pqxx::nontransaction w(c);
                std::unordered_map<uint32_t, std::pair<int64_t, std::string>> out;
                for (const auto& row : w.exec_prepared("list_rows", keys.period, ids))
                    out[row[0].as<uint32_t>()] = {row[1].as<int64_t>(), row[2].as<std::string>()};
                return out;
            });
        for (auto& e : s.top) e.seq = rows[e.player].first;
        std::sort(s.top.begin(), s.top.end(), [](const Entry& a, const Entry& b) {
            return a.score != b.score ? a.score > b.score : a.seq < b.seq;
        });
        if (s.top.size() > RANK_LIST_MAX) s.top.resize(RANK_LIST_MAX);
        for (const auto& e : s.top)
            info.rankList.push_back(RankDisplayList{rows[e.player].second, e.score, 0, 0});
        return info;
    }

    uint64_t CountRecords() override {
        return _pg.Run([](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec("SELECT count(*) FROM records")[0][0].as<uint64_t>();
        });
    }

    // Players from the bests PostgreSQL keeps (what `total` answers, also
    // while Redis is refilled), records from PostgreSQL.
    StoreCensus Census(int64_t now) override {
        Periods p = PeriodsAt(now);
        auto of = [&](const SetKeys& keys, int64_t start, int64_t end) {
            PeriodCensus c;
            _pg.Run([&](pqxx::connection& conn) {
                pqxx::nontransaction w(conn);
                c.players = w.exec_prepared1("period_size", keys.period)[0].as<uint64_t>();
                c.records = w.exec_prepared1("count_all_records", start, end)[0].as<uint64_t>();
            });
            return c;
        };
        return {of(Day(p.day.key), p.day.start, p.day.end),
                of(Month(p.month.key), p.month.start, p.month.end), of(AllTime(), INT64_MIN, INT64_MAX)};
    }

    RefillState Refill() const override {
        std::lock_guard lock(_stateMutex);
        return _state;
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
    struct Offered {
        uint32_t player, score;
        int64_t recordId, at;
    };
    struct InsertJob {
        const NewRecord* rec;
        uint32_t player = 0;  // the answer
        Offered stored{};     // once committed
    };
    using InsertSlot = Batcher<InsertJob>::Slot;
    struct RankJob {
        uint32_t player;
        int64_t now;
        RankToday answer;
        bool counted = false;  // Redis is being refilled: the rank is still to count
    };
    using RankSlot = Batcher<RankJob>::Slot;

    // Today's ranks of a batch of players: their standings in one Redis
    // round trip and their records today in one query per day (a batch
    // seldom spans midnight).
    void AnswerRanks(std::vector<RankSlot*>& batch) {
        std::vector<std::vector<std::string>> calls;
        std::vector<Periods> periods;
        for (RankSlot* slot : batch) {
            periods.push_back(PeriodsAt(slot->item.now));
            SetKeys keys = Day(periods.back().day.key);
            calls.push_back({"EVAL", STANDING, "2", keys.ready, keys.set, std::to_string(slot->item.player),
                             "0", std::to_string(TIE_CAP)});
        }
        std::vector<RedisReply> replies = _redis.Pipeline(calls);
        std::map<int32_t, std::vector<size_t>> byDay;
        for (size_t i = 0; i < batch.size(); ++i) {
            RankJob& job = batch[i]->item;
            try {
                SetKeys keys = Day(periods[i].day.key);
                // A count in PostgreSQL takes long: the request makes its own,
                // so it holds up no one else's.
                job.counted = !IsReady(replies[i], keys);
                if (!job.counted) {
                    Standing s = StandingOf(replies[i], keys, job.player, 0);
                    job.answer.total = uint32_t(s.size);
                    job.answer.myRank = s.rank;
                }
                byDay[periods[i].day.key].push_back(i);
            } catch (const StoreError&) {
                batch[i]->error = std::current_exception();
            }
        }
        for (const auto& [day, members] : byDay) {
            const PeriodBounds& bounds = periods[members.front()].day;
            std::string ids;
            for (size_t i : members) ids += (ids.empty() ? "{" : ",") + std::to_string(batch[i]->item.player);
            ids += "}";
            std::unordered_map<uint32_t, uint32_t> counts = _pg.Run([&](pqxx::connection& c) {
                pqxx::nontransaction w(c);
                std::unordered_map<uint32_t, uint32_t> out;
                for (const auto& row : w.exec_prepared("count_records_of", ids, bounds.start, bounds.end))
                    out[row[0].as<uint32_t>()] = row[1].as<uint32_t>();
                return out;
            });
            for (size_t i : members) batch[i]->item.answer.todayMyDataCnt = counts[batch[i]->item.player];
        }
    }

    // Commits a batch of records in one transaction; OfferInserts then
    // offers them to Redis in one round trip. Each is answered only after both.
    void CommitInserts(std::vector<InsertSlot*>& batch) {
        try {
            WriteRecords(batch);
        } catch (const BatchRefused&) {
            if (batch.size() == 1) throw;
            // One record's fault fails it alone.
            for (InsertSlot* slot : batch) try {
                    std::vector<InsertSlot*> one = {slot};
                    WriteRecords(one);
                } catch (const StoreError&) {
                    slot->error = std::current_exception();
                }
        }
    }

    void OfferInserts(std::vector<InsertSlot*>& batch) {
        std::vector<Offered> offered;
        for (InsertSlot* slot : batch)
            if (!slot->error && slot->item.stored.recordId) offered.push_back(slot->item.stored);
        if (offered.empty()) return;
        {
            std::lock_guard lock(_shapesMutex);
            for (const Offered& r : offered) {
                Periods p = PeriodsAt(r.at);
                for (int32_t period : {0, p.month.key, p.day.key}) _shapes.erase(period);
            }
        }
        // The records are durable now, and listed in the outbox until Redis
        // has them: if this offer fails or the process dies first, the sweep does it.
        try {
            Offer(offered);
            std::lock_guard lock(_workMutex);
            for (const Offered& r : offered) _offered.push_back(r.recordId);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "{\"warning\":\"ranking not updated yet, the sweep will\",\"why\":\"%s\"}\n",
                         e.what());
        }
    }

    // The batch's transaction; sets each slot's player and record. A
    // refusal by PostgreSQL comes out as BatchRefused, with nothing stored.
    void WriteRecords(std::vector<InsertSlot*>& batch) {
        _pg.Run([&](pqxx::connection& c) {
            try {
                // New players need their ids before their records: then it
                // takes a transaction; otherwise the one statement is one.
                std::optional<pqxx::work> tx;
                for (InsertSlot* slot : batch) {
                    const NewRecord& rec = *slot->item.rec;
                    if (rec.playerId) {
                        slot->item.player = rec.playerId;
                        continue;
                    }
                    if (!tx) tx.emplace(c);
                    slot->item.player = InsertPlayer(*tx, rec.name, rec.secretHash, rec.at);
                }
                std::string players, scores, clears, ats, verified, months, days, names;
                auto add = [](std::string& list, const std::string& v) {
                    list += (list.empty() ? "{" : ",") + v;
                };
                for (InsertSlot* slot : batch) {
                    const NewRecord& rec = *slot->item.rec;
                    Periods p = PeriodsAt(rec.at);
                    add(players, std::to_string(slot->item.player));
                    add(scores, std::to_string(rec.score));
                    add(clears, std::to_string(rec.clearNum));
                    add(ats, std::to_string(rec.at));
                    add(verified, rec.verified ? "t" : "f");
                    add(months, std::to_string(p.month.key));
                    add(days, std::to_string(p.day.key));
                    add(names, ArrayElement(rec.name));
                }
                for (std::string* list :
                     {&players, &scores, &clears, &ats, &verified, &months, &days, &names})
                    *list += "}";
                std::optional<pqxx::nontransaction> alone;
                pqxx::transaction_base& w = tx ? static_cast<pqxx::transaction_base&>(*tx) : alone.emplace(c);
                pqxx::result ids = w.exec_prepared("insert_records", players, scores, clears, ats, verified,
                                                   months, days, names);
                if (tx) tx->commit();
                for (const auto& row : ids) {
                    InsertJob& job = batch.at(row[1].as<size_t>() - 1)->item;
                    job.stored = {job.player, job.rec->score, row[0].as<int64_t>(), job.rec->at};
                }
            } catch (const pqxx::sql_error& e) {
                throw BatchRefused(std::string("postgresql: ") + e.what());
            }
        });
    }

    SetKeys Keys(const std::string& name, int ttl, int32_t period) const {
        return {_prefix + "rank:" + name, _prefix + "ready:" + name, _prefix + "refilling:" + name, ttl,
                period};
    }
    SetKeys AllTime() const { return Keys("all", 0, 0); }
    SetKeys Day(int32_t key) const { return Keys("day:" + std::to_string(key), DAY_TTL, key); }
    SetKeys Month(int32_t key) const { return Keys("month:" + std::to_string(key), MONTH_TTL, key); }

    // The cluster's system identifier and the database's name: two
    // databases, or two clusters, never share keys. A role that may not
    // read the identifier gets a random name kept in the database instead.
    std::string DeploymentName() {
        try {
            return _pg.Run([](pqxx::connection& c) {
                pqxx::nontransaction w(c);
                pqxx::row r =
                    w.exec1("SELECT system_identifier::text, current_database() FROM pg_control_system()");
                return r[0].as<std::string>() + "/" + KeyPart(r[1].as<std::string>());
            });
        } catch (const StoreError&) {
            return _pg.Run([](pqxx::connection& c) {
                pqxx::work w(c);
                w.exec(
                    "INSERT INTO ranking_meta VALUES('deployment', md5(random()::text || "
                    "clock_timestamp()::text)) "
                    "ON CONFLICT(name) DO NOTHING");
                std::string name =
                    w.exec1("SELECT value FROM ranking_meta WHERE name = 'deployment'")[0].as<std::string>();
                w.commit();
                return name;
            });
        }
    }

    // Day and month sets filled in another zone hold players on the wrong
    // days: they go, with their markers, and are refilled.
    void ForgetDaysAndMonths() {
        for (const char* pattern : {"rank:day:*", "rank:month:*", "ready:day:*", "ready:month:*"}) {
            std::string cursor = "0";
            do {
                RedisReply r = _redis.Command({"SCAN", cursor, "MATCH", _prefix + pattern, "COUNT", "1000"});
                if (r.items.size() != 2) throw StoreError("redis: unexpected scan reply");
                cursor = r.items[0].text;
                std::vector<std::string> del = {"DEL"};
                for (const RedisReply& key : r.items[1].items) del.push_back(key.text);
                if (del.size() > 1) _redis.Command(del);
            } while (cursor != "0");
        }
    }

    static void Prepare(pqxx::connection& c) {
        // No plan here depends on its values; planning the batch statement
        // anew each time cost more than running it.
        c.set_variable("plan_cache_mode", "force_generic_plan");
        c.prepare("find_player", "SELECT secret_hash FROM players WHERE id = $1");
        c.prepare("insert_player",
                  "INSERT INTO players(name, secret_hash, created_at) VALUES($1, $2, $3) RETURNING id");
        c.prepare("rename", "UPDATE players SET name = $2 WHERE id = $1");
        c.prepare("insert_records", INSERT_RECORDS);
        c.prepare("insert_report", "INSERT INTO reports(player_id, body, created_at) VALUES($1, $2, $3)");
        c.prepare("count_records_of",
                  "SELECT player_id, count(*) FROM records WHERE player_id = ANY($1::bigint[]) AND "
                  "created_at >= $2 "
                  "AND created_at < $3 GROUP BY player_id");
        c.prepare("list_rows",
                  "SELECT b.player_id, b.record_id, p.name FROM bests b JOIN players p ON p.id = b.player_id "
                  "WHERE b.period = $1 AND b.player_id = ANY($2::bigint[])");
        c.prepare("best_of", "SELECT score FROM bests WHERE period = $1 AND player_id = $2");
        c.prepare("count_above", "SELECT count(*) FROM bests WHERE period = $1 AND score > $2");
        c.prepare("count_up_to", "SELECT count(*) FROM bests WHERE period = $1 AND score <= $2");
        c.prepare("period_size", "SELECT count(*) FROM bests WHERE period = $1");
        c.prepare("score_at",
                  "SELECT score FROM bests WHERE period = $1 ORDER BY score DESC OFFSET $2 LIMIT 1");
        c.prepare("top",
                  "SELECT player_id, score, record_id FROM bests WHERE period = $1 "
                  "ORDER BY score DESC, record_id LIMIT $2");
        c.prepare("outbox",
                  "SELECT o.record_id, r.player_id, r.score, r.created_at FROM ranking_outbox o "
                  "JOIN records r ON r.id = o.record_id WHERE o.queued_at < now() - $1::interval "
                  "ORDER BY o.record_id LIMIT $2");
        c.prepare("unqueue", "DELETE FROM ranking_outbox WHERE record_id = ANY($1::bigint[])");
        c.prepare("count_all_records",
                  "SELECT count(*) FROM records WHERE created_at >= $1 AND created_at < $2");
    }

    static uint32_t InsertPlayer(pqxx::transaction_base& w, const std::string& name, const SecretHash& hash,
                                 int64_t at) {
        int64_t id = w.exec_prepared1("insert_player", name, Hex(hash), at)[0].as<int64_t>();
        if (id <= 0 || id > int64_t(UINT32_MAX)) throw BatchRefused("player ids exhausted");
        return uint32_t(id);
    }

    // The latest request time: a refill fills the periods of the present the
    // requests see (their clock, which tests set).
    void Seen(int64_t now) {
        int64_t seen = _now.load();
        while (now > seen && !_now.compare_exchange_weak(seen, now)) {
        }
    }

    // Offers records to their periods' sets, a script call per
    // OFFERS_PER_CALL records, in one round trip.
    void Offer(const std::vector<Offered>& records) {
        std::vector<std::vector<std::string>> calls;
        for (size_t first = 0; first < records.size(); first += OFFERS_PER_CALL) {
            std::map<std::string, std::pair<int, std::vector<std::string>>> sets;  // key: expiry, pairs
            for (size_t i = first; i < std::min(records.size(), first + OFFERS_PER_CALL); ++i) {
                const Offered& r = records[i];
                Periods p = PeriodsAt(r.at);
                for (const SetKeys& keys : {AllTime(), Day(p.day.key), Month(p.month.key)}) {
                    auto& [ttl, pairs] = sets[keys.set];
                    ttl = keys.ttl;
                    pairs.insert(pairs.end(), {std::to_string(r.score), std::to_string(r.player)});
                }
            }
            std::vector<std::string> call = {"EVAL", OFFER, std::to_string(sets.size())};
            for (const auto& [key, set] : sets) call.push_back(key);
            for (const auto& [key, set] : sets) {
                call.insert(call.end(), {std::to_string(set.first), std::to_string(set.second.size() / 2)});
                call.insert(call.end(), set.second.begin(), set.second.end());
            }
            calls.push_back(std::move(call));
        }
        _redis.Pipeline(calls);
    }

    // A set without its marker: the worker refills it.
    void NotReady(const SetKeys& keys) {
        {
            std::lock_guard lock(_workMutex);
            if (!_wanted.try_emplace(keys.period, keys).second) return;
            _poked = true;
        }
        {
            std::lock_guard lock(_stateMutex);
            _state.complete = false;
        }
        _work.notify_all();
    }

    // From Redis while it holds the whole ranking, else from `bests`. The
    // top comes unordered among equal scores, with the ties of the n-th.
    Standing Stand(const SetKeys& keys, uint32_t player, size_t n) {
        return StandingOf(_redis.Command({"EVAL", STANDING, "2", keys.ready, keys.set, std::to_string(player),
                                          std::to_string(n), std::to_string(TIE_CAP)}),
                          keys, player, n);
    }
    // False when STANDING found the set incomplete: then the worker refills it.
    bool IsReady(const RedisReply& r, const SetKeys& keys) {
        if (r.items.empty()) throw StoreError("redis: unexpected standing reply");
        if (ToInt(r.items[0]) != 0) return true;
        NotReady(keys);
        return false;
    }
    // The standing from STANDING's reply `r`.
    Standing StandingOf(const RedisReply& r, const SetKeys& keys, uint32_t player, size_t n) {
        if (!IsReady(r, keys)) return StandInPostgres(keys.period, player, n);
        if (r.items.size() < 3) throw StoreError("redis: unexpected standing reply");
        Standing s;
        int64_t higher = ToInt(r.items[1]);
        s.rank = higher < 0 ? 0 : uint32_t(higher + 1);
        s.size = ToInt(r.items[2]);
        for (size_t i = 3; i + 1 < r.items.size(); i += 2)
            s.top.push_back({uint32_t(ToInt(r.items[i])), uint32_t(std::stod(r.items[i + 1].text)), 0});
        return s;
    }

    // The rank is an index range count in `bests`, over whichever side of
    // the player's best is smaller: players above it, or the period's size
    // less those at or below it. The size and the median are kept for a
    // second (a write through this process renews them), as counting a
    // million rows on every request would cost more than the rank. At most
    // FALLBACK_COUNTS counts run at once per process, so the refill that
    // ends all this keeps its share of PostgreSQL.
    Standing StandInPostgres(int32_t period, uint32_t player, size_t n) {
        Standing s;
        PeriodShape shape = Shape(period);
        s.size = shape.size;
        _fallbacks.acquire();
        try {
            _pg.Run([&](pqxx::connection& c) {
                pqxx::nontransaction w(c);
                pqxx::result mine = w.exec_prepared("best_of", period, int64_t(player));
                if (!mine.empty()) {
                    int64_t best = mine[0][0].as<int64_t>();
                    int64_t higher =
                        best >= shape.median
                            ? w.exec_prepared1("count_above", period, best)[0].as<int64_t>()
                            : shape.size - w.exec_prepared1("count_up_to", period, best)[0].as<int64_t>();
                    s.rank = uint32_t(std::max<int64_t>(higher, 0) + 1);
                }
                if (n > 0)
                    for (const auto& row : w.exec_prepared("top", period, int64_t(n)))
                        s.top.push_back({row[0].as<uint32_t>(), row[1].as<uint32_t>(), 0});
            });
        } catch (...) {
            _fallbacks.release();
            throw;
        }
        _fallbacks.release();
        return s;
    }

    struct PeriodShape {
        std::chrono::steady_clock::time_point at;
        int64_t size = 0, median = 0;
    };
    // One request counts when the second is up; the others wait for it
    // rather than all counting at once.
    PeriodShape Shape(int32_t period) {
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(_shapesMutex);
        auto it = _shapes.find(period);
        if (it != _shapes.end() && now - it->second.at < std::chrono::seconds(1)) return it->second;
        PeriodShape shape{now};
        _pg.Run([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            shape.size = w.exec_prepared1("period_size", period)[0].as<int64_t>();
            pqxx::result median = w.exec_prepared("score_at", period, shape.size / 2);
            shape.median = median.empty() ? 0 : median[0][0].as<int64_t>();
        });
        _shapes[period] = shape;
        return shape;
    }

    // The background work: the outbox (at start all of it, then what the
    // requests did not settle), and the refill of an emptied Redis.
    void WorkerLoop() {
        bool first = true, failing = false;
        auto lastSweep = std::chrono::steady_clock::now();
        for (;;) {
            std::vector<int64_t> offered;
            {
                std::unique_lock lock(_workMutex);
                // (A poke while the last round ran is not lost.)
                _work.wait_for(lock, std::chrono::milliseconds(first ? 0 : 200),
                               [&] { return _poked || _stopping; });
                _poked = false;
                if (_stopping && _offered.empty()) return;
                offered.swap(_offered);
            }
            try {
                if (!offered.empty()) Unqueue(offered);
                offered.clear();
                auto now = std::chrono::steady_clock::now();
                if (first || now - lastSweep > std::chrono::seconds(1)) {
                    Sweep(first ? "0 seconds" : OUTBOX_GRACE);
                    lastSweep = now;
                }
                first = false;
                if (!_stopping) RefillMissing();
                if (failing) std::fputs("{\"ranking_worker\":\"recovered\"}\n", stderr);
                failing = false;
            } catch (const std::exception& e) {
                if (!failing)
                    std::fprintf(stderr, "{\"warning\":\"ranking worker\",\"why\":\"%s\"}\n", e.what());
                failing = true;
                std::lock_guard lock(_workMutex);
                _offered.insert(_offered.end(), offered.begin(), offered.end());
                if (_stopping) return;  // what is left stays in the outbox for the next start
            }
        }
    }

    void Unqueue(const std::vector<int64_t>& ids) {
        std::string list = "{";
        for (int64_t id : ids) list += (list.size() > 1 ? "," : "") + std::to_string(id);
        list += "}";
        _pg.Run([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            w.exec_prepared("unqueue", list);
        });
    }

    // Offers every record in the outbox older than `age` again (offers are
    // idempotent) and takes it off the list.
    void Sweep(const char* age) {
        for (;;) {
            std::vector<Offered> records;
            _pg.Run([&](pqxx::connection& c) {
                pqxx::nontransaction w(c);
                for (const auto& row : w.exec_prepared("outbox", age, int64_t(OUTBOX_PAGE)))
                    records.push_back({row[1].as<uint32_t>(), row[2].as<uint32_t>(), row[0].as<int64_t>(),
                                       row[3].as<int64_t>()});
            });
            if (records.empty()) return;
            Offer(records);
            std::vector<int64_t> ids;
            for (const Offered& r : records) ids.push_back(r.recordId);
            Unqueue(ids);
            std::fprintf(stderr, "{\"outbox_applied\":%zu}\n", records.size());
            if (records.size() < OUTBOX_PAGE) return;
        }
    }

    // Refills the sets of the present periods (at the latest request's
    // time) and those requests found unmarked, from `bests`, while requests
    // are answered from PostgreSQL. One process refills a set (a lock key
    // holding its token); the others answer from PostgreSQL until its marker
    // is back.
    void RefillMissing() {
        int64_t now = _now.load() ? _now.load() : NowMs();
        Periods p = PeriodsAt(now);
        std::vector<SetKeys> sets = {AllTime(), Month(p.month.key), Day(p.day.key)};
        {
            std::lock_guard lock(_workMutex);
            for (const auto& [period, keys] : _wanted)
                if (std::none_of(sets.begin(), sets.end(),
                                 [&](const SetKeys& k) { return k.period == period; }))
                    sets.push_back(keys);
        }
        std::vector<std::vector<std::string>> checks;
        for (const SetKeys& keys : sets) checks.push_back({"EXISTS", keys.ready});
        std::vector<RedisReply> marked = _redis.Pipeline(checks);
        std::vector<SetKeys> missing;
        for (size_t i = 0; i < sets.size(); ++i)
            if (ToInt(marked[i]) == 0) missing.push_back(sets[i]);
        {
            std::lock_guard lock(_workMutex);
            for (size_t i = 0; i < sets.size(); ++i)
                if (ToInt(marked[i]) == 1) _wanted.erase(sets[i].period);
        }
        bool complete = missing.empty();
        if (!complete) complete = Refill(missing);
        std::lock_guard lock(_stateMutex);
        _state.complete = complete;
    }

    // True when every set is marked complete afterwards.
    bool Refill(const std::vector<SetKeys>& sets) {
        std::string token = std::to_string(std::random_device{}()) + "-" + std::to_string(NowMs());
        auto started = std::chrono::steady_clock::now();
        {
            std::lock_guard l(_stateMutex);
            _state.complete = false;
            _state.running = true;
            _state.offered = 0;
        }
        // Large sets fill side by side, each from its own connections:
        // Redis takes the members faster than one PostgreSQL cursor reads
        // them. Small ones fill one after the other on this thread, sooner
        // than new connections would open. Days go first: every round's end
        // asks for today's rank.
        double rows = _pg.Run([](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec("SELECT reltuples FROM pg_class WHERE oid = 'bests'::regclass")[0][0].as<double>();
        });
        auto policy = rows > double(PARALLEL_REFILL_ROWS) ? std::launch::async : std::launch::deferred;
        std::vector<SetKeys> days, others;
        for (const SetKeys& keys : sets) (keys.ttl == DAY_TTL ? days : others).push_back(keys);
        std::atomic<uint64_t> offered{0};
        std::atomic<size_t> finished{0};
        auto fill = [&](const SetKeys& keys) {
            RedisReply lock = _redis.Command({"SET", keys.lock, token, "NX", "PX", std::to_string(LOCK_MS)});
            if (lock.kind == RedisReply::Kind::Nil) return;  // another process is at it
            RefillSet(keys, token, offered);
            if (ToInt(_redis.Command({"EVAL", FINISH_REFILL, "2", keys.lock, keys.ready, token,
                                      std::to_string(keys.ttl)})) == 1) {
                ++finished;
                std::lock_guard lock(_workMutex);
                _wanted.erase(keys.period);
            }
        };
        std::exception_ptr error;
        for (const std::vector<SetKeys>* group : {&days, &others}) {
            std::vector<std::future<void>> runs;
            for (const SetKeys& keys : *group) runs.push_back(std::async(policy, fill, keys));
            for (auto& run : runs) try {
                    run.get();
                } catch (...) {
                    if (!error) error = std::current_exception();
                }
            if (error) break;
        }
        if (error) {
            std::lock_guard l(_stateMutex);
            _state.running = false;
            std::rethrow_exception(error);
        }
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        {
            std::lock_guard l(_stateMutex);
            _state.running = false;
            if (finished == sets.size()) _state.lastMs = ms;
        }
        if (finished > 0)
            std::fprintf(stderr, "{\"refilled\":%llu,\"sets\":%zu,\"ms\":%lld}\n",
                         (unsigned long long)offered.load(), finished.load(), (long long)ms);
        return finished == sets.size();
    }

    // One period's set from a cursor over its bests, highest first (a
    // sorted set takes its members several times faster in order), in
    // ZADD GT commands of OFFERS_PER_CALL members, a page per round trip,
    // the next page read while Redis takes the last.
    void RefillSet(const SetKeys& keys, const std::string& token, std::atomic<uint64_t>& offered) {
        _pg.Run([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            w.exec("DECLARE refill NO SCROLL CURSOR FOR SELECT player_id, score FROM bests WHERE period = " +
                   w.quote(keys.period) + " ORDER BY score DESC");
            std::future<std::vector<RedisReply>> sending;
            auto settle = [&] {
                if (sending.valid() && ToInt(sending.get().back()) == 0)
                    throw StoreError("refill lock lost (Redis emptied again?)");
            };
            try {
                for (;;) {
                    pqxx::result page = w.exec("FETCH " + std::to_string(REFILL_PAGE) + " FROM refill");
                    std::vector<std::vector<std::string>> calls;
                    for (const auto& row : page) {
                        if (calls.empty() || calls.back().size() >= 3 + 2 * OFFERS_PER_CALL)
                            calls.push_back({"ZADD", keys.set, "GT"});
                        calls.back().insert(calls.back().end(), {row[1].c_str(), row[0].c_str()});
                    }
                    settle();
                    if (page.empty()) break;
                    if (keys.ttl > 0) calls.push_back({"EXPIRE", keys.set, std::to_string(keys.ttl)});
                    calls.push_back({"EVAL", KEEP_LOCK, "1", keys.lock, token, std::to_string(LOCK_MS)});
                    sending = std::async(std::launch::async,
                                         [this, calls = std::move(calls)] { return _redis.Pipeline(calls); });
                    uint64_t sofar = offered += page.size();
                    {
                        std::lock_guard l(_stateMutex);
                        _state.offered = sofar;
                    }
                    if (_stopping) throw StoreError("stopping");
                }
            } catch (...) {
                if (sending.valid()) sending.wait();
                throw;
            }
        });
    }

    PgPool _pg;
    RedisLink _redis;
    SecretCache _secrets;
    std::string _prefix;
    std::atomic<int64_t> _now{0};

    std::mutex _shapesMutex;
    std::map<int32_t, PeriodShape> _shapes;
    std::counting_semaphore<> _fallbacks{FALLBACK_COUNTS};

    mutable std::mutex _stateMutex;
    RefillState _state{false};  // until the worker has looked

    std::mutex _workMutex;
    std::condition_variable _work;
    std::vector<int64_t> _offered;       // in Redis, still in the outbox
    std::map<int32_t, SetKeys> _wanted;  // sets requests found unmarked, by period
    bool _poked = false;                 // a set was wanted since the worker last looked
    std::atomic<bool> _stopping{false};
    std::thread _worker;
    Batcher<InsertJob> _inserts{INSERT_LEADERS, INSERT_BATCH,
                                [this](std::vector<InsertSlot*>& batch) { CommitInserts(batch); },
                                [this](std::vector<InsertSlot*>& batch) { OfferInserts(batch); }};
    Batcher<RankJob> _ranks{RANK_LEADERS, RANK_BATCH,
                            [this](std::vector<RankSlot*>& batch) { AnswerRanks(batch); }};
};

}  // namespace

std::unique_ptr<RankStore> OpenPgRedisStore(const std::string& postgresUrl, const std::string& redisUrl,
                                            const std::string& redisPrefix) {
    try {
        return std::make_unique<PgRedisStore>(postgresUrl, redisUrl, redisPrefix);
    } catch (const pqxx::failure& e) {
        throw StoreError(std::string("postgresql: ") + e.what());
    }
}
