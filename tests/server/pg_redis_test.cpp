// What only the scaled-out backend has: several servers over one ranking,
// and a Redis that loses everything.

#include <gtest/gtest.h>

#include "rankd_fixture.h"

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

}  // namespace
