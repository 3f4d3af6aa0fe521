// The operators' backup and restore, as the README gives them: an online
// `sqlite3 .backup` of a serving store, or `pg_dump` and `pg_restore` with
// Redis emptied, brought up under a fresh server, answers every rank and
// list as before, keeps every player's secret and hands out no id twice.

#include <gtest/gtest.h>

#include "rankd_fixture.h"

namespace {

using Wire::PeriodCode;

constexpr int64_t DAY = 24 * HOUR;

class Backup : public ::testing::TestWithParam<Backend> {};

// Standings that differ between today, the month and all time: last month's
// and yesterday's records, ties, renames and a report.
std::vector<Player> Fill(Rankd& server) {
    RankdClient client = server.Client();
    std::vector<Player> players;
    for (const char* name : {"ann", "bob", "cy", "dee", "eve"}) players.push_back(client.Register(name));
    struct Played {
        int64_t at;
        size_t player;
        uint32_t score;
    };
    for (const Played& p : std::initializer_list<Played>{{T0 - 40 * DAY, 0, 900},
                                                         {T0 - 40 * DAY, 1, 300},
                                                         {T0 - DAY, 1, 500},
                                                         {T0 - DAY, 2, 500},
                                                         {T0, 2, 120},
                                                         {T0, 3, 120},
                                                         {T0, 4, 80},
                                                         {T0, 3, 60}}) {
        server.now = p.at;
        EXPECT_EQ(client.Record(players[p.player], p.score).status, 200);
    }
    EXPECT_EQ(
        client
            .Post(Wire::UPDATE_USER,
                  {{"id", Wire::ToDecimal(players[4].id)}, {"name", "eva"}, {"secret", players[4].secret}})
            .status,
        200);
    EXPECT_EQ(client
                  .Post(Wire::INSERT_REPORT, {{"id", Wire::ToDecimal(players[0].id)},
                                              {"inputContent", "the pear sticks"},
                                              {"secret", players[0].secret}})
                  .status,
              200);
    server.now = T0;
    return players;
}

struct Standings {
    std::vector<RankToday> today;
    std::vector<RankDisplayInfo> lists;
    bool operator==(const Standings&) const = default;
};

Standings Read(Rankd& server, const std::vector<Player>& players) {
    RankdClient client = server.Client();
    Standings s;
    for (const Player& p : players) {
        s.today.push_back(client.Today(p.id));
        for (PeriodCode period : {PeriodCode::Today, PeriodCode::Month, PeriodCode::EntireDuration})
            s.lists.push_back(client.List(p.id, period));
    }
    return s;
}

// Backs up the live store, then restores it where a fresh server will find it.
// Returns the restored store's --db and --redis.
std::pair<std::string, std::string> BackUpAndRestore(Rankd& live, const TempDir& dir) {
    if (live.Kind() == Backend::Sqlite) {
        std::string file = live.Db().substr(std::string("sqlite:").size());
        EXPECT_EQ(Shell("sqlite3 '" + file + "' \".backup '" + (dir / "backup.db") + "'\""), 0);
        std::filesystem::create_directories(dir / "restored");
        std::filesystem::copy_file(dir / "backup.db", dir / "restored/rank.db");
        return {"sqlite:" + (dir / "restored/rank.db"), ""};
    }
    EXPECT_EQ(
        Shell(std::string(PG_BIN) + "/pg_dump -Fc -f '" + (dir / "rank.dump") + "' '" + live.Db() + "'"), 0);
    auto& services = SharedServices::Get();
    std::string fresh = services.pg.NewDatabase();
    EXPECT_EQ(Shell(std::string(PG_BIN) + "/pg_restore --no-owner -d '" + fresh + "' '" +
                    (dir / "rank.dump") + "'"),
              0);
    // Redis holds only what PostgreSQL can rebuild; the live ranking's keys
    // would outrank the restored records.
    services.redis.Flush();
    return {fresh, live.RedisUrl()};
}

TEST_P(Backup, ARestoredBackupRanksAsTheLiveStoreDid) {
    TempDir dir("orchard-backup");
    Rankd live(GetParam());
    std::vector<Player> players = Fill(live);
    const Standings before = Read(live, players);
    ASSERT_EQ(before.today.at(3), (RankToday{2, 1, 3}));  // dee: two records today, 120 tied with cy

    auto [db, redis] = BackUpAndRestore(live, dir);
    live.Stop();
    Rankd restored(db, redis);
    EXPECT_EQ(Read(restored, players), before);

    // The secrets came back: old players still write, a wrong secret does not.
    RankdClient client = restored.Client();
    EXPECT_EQ(client.Record(players[4], 1000).status, 200);
    EXPECT_EQ(client.Record({players[1].id, players[0].secret}, 2000).status, 403);
    EXPECT_EQ(client.Today(players[4].id), (RankToday{2, 1, 3}));
    // New ids go on after the restored ones.
    Player late = client.Register("late");
    for (const Player& p : players) EXPECT_NE(late.id, p.id);
    EXPECT_GT(late.id, players.back().id);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Backup, ::testing::Values(Backend::Sqlite),
                         [](const auto&) { return std::string("Sqlite"); });
INSTANTIATE_TEST_SUITE_P(PgRedis, Backup, ::testing::Values(Backend::PgRedis),
                         [](const auto&) { return std::string("PgRedis"); });

}  // namespace
