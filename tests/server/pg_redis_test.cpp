// What only the scaled-out backend has: several servers over one ranking,
// deployments sharing one Redis, a Redis that loses everything, and a
// PostgreSQL that restarts.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <pqxx/pqxx>
#include <random>

#include "rankd_fixture.h"
#include "redis_link.h"

namespace {

using Wire::PeriodCode;

TEST(PgRedisStore, TwoServersShareOneRanking) {
    Rankd first(Backend::PgRedis);
    auto second = OpenStore(first.Db(), first.RedisUrl());
    RankdClient client = first.Client();
    Player a = client.Register("a");
    client.Record(a, 40);

    uint32_t b = second->CreatePlayer("b", HashSecret("s"), T0);
    second->InsertRecord({b, "", {}, 90, 1, T0});
    EXPECT_EQ(client.Today(a.id), (RankToday{1, 2, 2}));
    RankDisplayInfo viaSecond = second->RankList(a.id, PeriodCode::Today, T0);
    EXPECT_EQ(viaSecond.myRank, 2u);
    EXPECT_EQ(viaSecond.rankList.at(0).user_name, "b");
}

TEST(PgRedisStore, AnEmptiedRedisIsRefilledFromPostgres) {
    Rankd server(Backend::PgRedis);
    RankdClient client = server.Client();
    server.now = T0 - 24 * HOUR;
    Player a = client.Register("a"), b = client.Register("b"), c = client.Register("c");
    client.Record(a, 70);
    client.Record(b, 70);
    client.Record(c, 10);
    client.Record(a, 20);
    server.now = T0;  // the next day of the same month: today holds only c
    client.Record(c, 5);
    const RankDisplayInfo all = client.List(c.id, PeriodCode::EntireDuration);
    const RankToday today = client.Today(c.id);

    SharedServices::Get().redis.Flush();
    EXPECT_EQ(client.List(c.id, PeriodCode::EntireDuration), all);
    EXPECT_EQ(client.Today(c.id), today);
    EXPECT_EQ(client.List(c.id, PeriodCode::Month).rankList.size(), 3u);
    EXPECT_EQ(client.List(0, PeriodCode::EntireDuration).rankList.at(0).user_name,
              "a");  // a reached 70 first
}

TEST(PgRedisStore, RecordsTakenWhileRedisIsDownCountOnceItIsBack) {
    Rankd server(Backend::PgRedis);
    RankdClient client = server.Client();
    Player a = client.Register("a"), b = client.Register("b");
    client.Record(a, 50);

    Redis& redis = SharedServices::Get().redis;
    redis.Stop();
    EXPECT_EQ(client.Record(b, 80).status, 200);  // durable in PostgreSQL, so acknowledged
    EXPECT_EQ(client.Post(Wire::SELECT_TODAY_RANK, {{"id", Wire::ToDecimal(a.id)}}).status, 503);
    redis.Start();  // back, and empty
    EXPECT_EQ(client.Today(a.id), (RankToday{1, 2, 2}));
    EXPECT_EQ(client.Today(b.id), (RankToday{1, 1, 2}));
}

TEST(PgRedisStore, TwoDeploymentsOnOneRedisKeepApart) {
    Rankd big(Backend::PgRedis), small(Backend::PgRedis);  // two databases, one Redis
    RankdClient toBig = big.Client(), toSmall = small.Client();
    std::vector<Player> bigPlayers;
    for (int i = 0; i < 5; ++i) {
        bigPlayers.push_back(toBig.Register("big" + std::to_string(i)));
        toBig.Record(bigPlayers.back(), 100 + i);
    }
    Player only = toSmall.Register("small");
    toSmall.Record(only, 1);

    EXPECT_EQ(toSmall.Today(only.id), (RankToday{1, 1, 1}));
    EXPECT_EQ(toBig.Today(bigPlayers[0].id), (RankToday{1, 5, 5}));
    RankDisplayInfo smallList = toSmall.List(only.id, PeriodCode::EntireDuration);
    ASSERT_EQ(smallList.rankList.size(), 1u);
    EXPECT_EQ(smallList.rankList[0].user_name, "small");
    EXPECT_EQ(toBig.List(0, PeriodCode::Month).rankList.size(), 5u);

    // Each deployment's all-time set, under a prefix of its own database.
    RedisLink redis(big.RedisUrl());
    RedisReply keys = redis.Command({"KEYS", "orchard:*:rank:all"});
    ASSERT_EQ(keys.items.size(), 2u);
    std::string bigName = big.Db().substr(big.Db().rfind('/') + 1);
    EXPECT_TRUE(std::any_of(keys.items.begin(), keys.items.end(), [&](const RedisReply& k) {
        return k.text.size() > bigName.size() + 10 &&
               k.text.find("/" + bigName + ":rank:all") != std::string::npos;
    }));

    // The same database under a prefix given on the command line: a ranking
    // of its own, filled from PostgreSQL.
    auto renamed = OpenStore(big.Db(), big.RedisUrl(), "renamed");
    EXPECT_EQ(renamed->TodayRank(bigPlayers[4].id, T0), (RankToday{1, 1, 5}));
    for (int i = 0; i < 500 && !renamed->Refill().complete; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(redis.Command({"EXISTS", "orchard:renamed:ready:all"}).integer, 1);
    EXPECT_EQ(redis.Command({"ZCARD", "orchard:renamed:rank:all"}).integer, 5);
    EXPECT_EQ(renamed->TodayRank(bigPlayers[4].id, T0), (RankToday{1, 1, 5}));
}

// A day is a calendar day of --tz: a store reopened in another zone moves
// each record to its day there, in PostgreSQL and in Redis alike.
TEST(PgRedisStore, AChangedTimeZoneMovesRecordsToTheirDaysThere) {
    Rankd server(Backend::PgRedis);
    RankdClient client = server.Client();
    server.now = T0 - 4 * HOUR;  // 08:00 on the 31st in Tokyo, 23:00 on the 30th in UTC
    Player early = client.Register("early");
    client.Record(early, 90);
    server.now = T0;  // 12:00 on the 31st in Tokyo, 03:00 in UTC
    Player late = client.Register("late");
    client.Record(late, 10);
    EXPECT_EQ(client.Today(late.id), (RankToday{1, 2, 2}));

    server.Stop();
    ASSERT_TRUE(UseTimeZone("UTC"));
    server.Start();
    client = server.Client();
    RankToday lateInUtc = client.Today(late.id), earlyInUtc = client.Today(early.id);
    RankDisplayInfo month = client.List(late.id, PeriodCode::Month);
    server.Stop();
    ASSERT_TRUE(UseTimeZone("Asia/Tokyo"));
    server.Start();
    client = server.Client();

    EXPECT_EQ(lateInUtc, (RankToday{1, 1, 1}));
    EXPECT_EQ(earlyInUtc, (RankToday{0, 0, 1}));  // yesterday, in UTC
    EXPECT_EQ(month.myRank, 2u);                  // the same month in both zones
    EXPECT_EQ(client.Today(late.id), (RankToday{1, 2, 2}));
}

// A store of `players` players with one record each at T0, written straight
// into PostgreSQL as an older deployment would have left it; their scores
// come from `Score`, with many ties.
uint32_t Score(uint32_t player) {
    return (player * 7919u) % 5000u;
}
void Seed(const std::string& db, uint32_t players) {
    pqxx::connection c(db);
    pqxx::work w(c);
    w.exec_params(
        "INSERT INTO players(id, name, secret_hash, created_at) OVERRIDING SYSTEM VALUE "
        "SELECT i, 'p' || i, repeat('0', 64), $2 FROM generate_series(1, $1) i",
        int64_t(players), T0);
    w.exec_params("SELECT setval(pg_get_serial_sequence('players', 'id'), $1)", int64_t(players));
    w.exec_params(
        "INSERT INTO records(player_id, score, clear_num, created_at) "
        "SELECT i, (i * 7919) % 5000, 1, $2 FROM generate_series(1, $1) i",
        int64_t(players), T0);
    w.exec("DELETE FROM ranking_meta WHERE name = 'bests_zone'");  // the next start fills bests
    w.commit();
}

TEST(PgRedisStore, AFlushedRedisAnswersEveryRankDuringItsRefill) {
    constexpr uint32_t PLAYERS = 100000;
    Rankd server(Backend::PgRedis);
    server.Stop();
    Seed(server.Db(), PLAYERS);
    std::vector<uint32_t> atScore(5000, 0), higherThan(5000, 0);  // players with a best at / above each score
    for (uint32_t p = 1; p <= PLAYERS; ++p) ++atScore[Score(p)];
    for (uint32_t sc = 4999; sc-- > 0;) higherThan[sc] = higherThan[sc + 1] + atScore[sc + 1];

    SharedServices::Get().redis.Flush();
    server.Start();

    std::atomic<bool> done{false};
    std::atomic<uint32_t> duringRefill{0}, answered{0};
    std::mutex failures;
    std::vector<std::string> wrong;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            RankdClient client = server.Client();
            std::mt19937 rng(t + 1);
            while (!done) {
                uint32_t id = 1 + rng() % PLAYERS;
                auto started = std::chrono::steady_clock::now();
                Answer a = client.Post(Wire::SELECT_TODAY_RANK, {{"id", Wire::ToDecimal(id)}});
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
                bool refilling = !server.Store().Refill().complete;
                RankToday r;
                bool parsed = a.status == 200 && FromJson(a.body, r);
                if (!parsed || r.myRank != higherThan[Score(id)] + 1 || r.total != PLAYERS ||
                    r.todayMyDataCnt != 1 || ms > 1000) {
                    std::lock_guard lock(failures);
                    wrong.push_back("id " + std::to_string(id) + ": " + std::to_string(a.status) + " " +
                                    a.body + " after " + std::to_string(ms) + " ms");
                }
                ++answered;
                if (refilling) ++duringRefill;
            }
        });
    // Done when the day the requests ask about is marked complete.
    RedisLink redis(server.RedisUrl());
    auto dayMarked = [&] { return !redis.Command({"KEYS", "orchard:*:ready:day:20240131"}).items.empty(); };
    for (int i = 0; i < 6000 && !(dayMarked() && server.Store().Refill().complete); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // and some answers from the full Redis
    done = true;
    for (auto& t : readers) t.join();

    EXPECT_TRUE(server.Store().Refill().complete);
    for (const char* set : {"all", "month:202401", "day:20240131"}) {
        RedisReply key = redis.Command({"KEYS", std::string("orchard:*:rank:") + set});
        ASSERT_EQ(key.items.size(), 1u) << set;
        EXPECT_EQ(redis.Command({"ZCARD", key.items[0].text}).integer, PLAYERS) << set;
    }
    EXPECT_GT(duringRefill.load(), 0u) << "no request fell into the refill";
    EXPECT_GT(answered.load(), duringRefill.load());
    for (size_t i = 0; i < std::min<size_t>(wrong.size(), 10); ++i) ADD_FAILURE() << wrong[i];
    std::printf("%u ranks answered during the refill of %u players, %u in all\n", duringRefill.load(),
                PLAYERS, answered.load());
}

TEST(PgRedisStore, APostgresRestartUnderLoadCostsNoRequestMadeAfterItIsBack) {
    Rankd server(Backend::PgRedis);
    std::vector<Player> players;
    {
        RankdClient client = server.Client();
        for (int i = 0; i < 8; ++i) players.push_back(client.Register("p" + std::to_string(i)));
    }
    using Clock = std::chrono::steady_clock;
    struct Sent {
        Clock::time_point at;
        int status;
    };
    std::atomic<bool> done{false}, paused{false};
    std::mutex sentMutex;
    std::vector<Sent> sent;
    std::vector<std::thread> load;
    for (size_t i = 0; i < players.size(); ++i)
        load.emplace_back([&, i] {
            RankdClient client = server.Client();
            for (uint32_t n = 1; !done; ++n) {
                if (paused) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                auto at = Clock::now();
                int status =
                    n % 2 ? client.Record(players[i], n).status
                          : client.Post(Wire::SELECT_TODAY_RANK, {{"id", Wire::ToDecimal(players[i].id)}})
                                .status;
                std::lock_guard lock(sentMutex);
                sent.push_back({at, status});
            }
        });
    // The load pauses over the restart, so the pool holds connections that
    // died with the server when requests come again (a busy pool would have
    // dropped them on requests made during the outage).
    Postgres& pg = SharedServices::Get().pg;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    paused = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pg.Stop();
    pg.Start();
    Clock::time_point back = Clock::now();
    paused = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    done = true;
    for (auto& t : load) t.join();

    size_t after = 0, failedAfter = 0, failedBefore = 0;
    for (const Sent& s : sent) {
        if (s.at >= back) {
            ++after;
            failedAfter += s.status != 200;
        } else {
            failedBefore += s.status != 200;
        }
    }
    EXPECT_GT(after, 50u) << "too little load after the restart to mean anything";
    EXPECT_EQ(failedAfter, 0u);
    std::printf("%zu requests after the restart, all answered (%zu in flight at the stop failed)\n", after,
                failedBefore);
}

}  // namespace
