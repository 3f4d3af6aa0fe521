// The real orchard-rankd under load: killed with SIGKILL it keeps every
// record it acknowledged; stopped with SIGTERM it answers what it took in and
// exits cleanly.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <pqxx/pqxx>
#include <thread>

#include "rankd_fixture.h"
#include "redis_link.h"

namespace {

// Owns one forked server. _pid is above zero only while there is a child still to be reaped.
class RankdProcess {
public:
    // The arguments come by value because the program's path is put in front as argv[0]; the
    // caller's vector stays as it was for the next start.
    RankdProcess(std::vector<std::string> args, const std::string& logPath) {
        args.insert(args.begin(), RANKD_BINARY);
        _pid = fork();
        if (_pid == 0) {
            // Appending keeps the first server's output when a second one is started on the same
            // log path.
            int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(log, STDERR_FILENO);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            // execv finds the end of the list by this null. The pointers lead into args, which
            // stays alive until the new program replaces the child.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and buffered output that
            // the fork copied from the test process.
            _exit(127);
        }
    }
    ~RankdProcess() {
        // After a successful Wait _pid is -1, and kill with -1 would signal every process the user
        // may signal. Otherwise the child is killed and waited for, so the next server can take
        // over its port and store.
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    bool WaitHealthy(int port) {
        httplib::Client http("127.0.0.1", port);
        // A refused connection counts as not ready yet; the pauses add up to five seconds before
        // giving up.
        for (int i = 0; i < 500; ++i) {
            if (auto r = http.Get("/healthz"); r && r->status == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Signal(int sig) { kill(_pid, sig); }
    // The exit code, or -1 for a signal or no exit within the time.
    int Wait(int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                // The child is reaped and its number may be reused, so the destructor must not
                // signal it. On a timeout _pid stays set and the destructor does the killing.
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t _pid = -1;
};

// The three vectors share one index. Each load thread writes only its own player's counters, and
// the vectors are sized before the threads start, so no lock is needed.
struct Load {
    std::vector<Player> players;
    std::vector<uint32_t> acked;     // per player
    std::vector<uint32_t> refusals;  // answers other than 200, per player
};

// One thread per player posting records until the server goes away.
void RunLoad(int port, Load& load, std::atomic<bool>& gone, std::atomic<uint32_t>& answered) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < load.players.size(); ++i)
        threads.emplace_back([&, i] {
            RankdClient client(port);
            // Scores rise from 1, so each accepted record beats that player's earlier ones from
            // this load.
            for (uint32_t score = 1; !gone; ++score) {
                Answer a = client.Record(load.players[i], score);
                // A request that got no answer is counted nowhere: the server may or may not have
                // stored it.
                if (a.status == 0) break;  // connection closed or refused
                (a.status == 200 ? load.acked[i] : load.refusals[i]) += 1;
                ++answered;
            }
        });
    for (auto& t : threads) t.join();
}

// Holds the store and port in args, so a test can start a second server on exactly what the first
// one left behind.
class Durability : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            args = {"--db", "sqlite:" + dir / "rank.db"};
        } else {
            auto& s = SharedServices::Get();
            // The Redis server is shared between tests, so it is emptied to match the new
            // database.
            s.redis.Flush();
            args = {"--db", s.pg.NewDatabase(), "--redis", s.redis.Url()};
        }
        port = FreeLoopbackPort();
        // The tests accept no refusals, so the load runs with a rate limit of 0. UTC matches the
        // day and month keys computed in the Redis test.
        args.insert(args.end(),
                    {"--listen", "127.0.0.1:" + std::to_string(port), "--rate-limit", "0", "--tz", "UTC"});
    }

    // Registers players, loads the server, sends `stop` once 300 records are
    // answered (a slow disk takes longer, not fewer), and returns what the
    // clients saw.
    Load LoadAndStop(RankdProcess& server, int stop) {
        Load load;
        RankdClient client(port);
        for (int i = 0; i < 12; ++i) load.players.push_back(client.Register("p" + std::to_string(i)));
        load.acked.assign(load.players.size(), 0);
        load.refusals.assign(load.players.size(), 0);
        std::atomic<bool> gone{false};
        std::atomic<uint32_t> answered{0};
        // The load runs on its own thread so that this one can watch the count and send the signal
        // while requests are in flight.
        std::thread loader([&] { RunLoad(port, load, gone, answered); });
        // Waits at most about 30 seconds; if fewer records were answered the signal is sent
        // anyway, and the tests' own totals show the shortfall.
        for (int i = 0; i < 3000 && answered < 300; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.Signal(stop);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before the join, or a client that is still being answered would keep posting and the
        // join would not return.
        gone = true;
        loader.join();
        return load;
    }

    TempDir dir{"orchard-durability"};
    std::vector<std::string> args;
    int port = 0;
};

TEST_P(Durability, SigkillUnderLoadLosesNoAcknowledgedRecord) {
    Load load;
    {
        RankdProcess server(args, dir / "log");
        ASSERT_TRUE(server.WaitHealthy(port));
        load = LoadAndStop(server, SIGKILL);
        // Death by a signal is not an exit, so Wait gives -1 here.
        EXPECT_EQ(server.Wait(5000), -1);
    }
    RankdProcess again(args, dir / "log");
    ASSERT_TRUE(again.WaitHealthy(port));
    RankdClient client(port);
    uint32_t total = 0;
    for (size_t i = 0; i < load.players.size(); ++i) {
        EXPECT_EQ(load.refusals[i], 0u);
        RankToday today = client.Today(load.players[i].id);
        // Every acknowledged record is there; at most the one in flight beyond them.
        EXPECT_GE(today.todayMyDataCnt, load.acked[i]) << i;
        // A player's thread sends its next record only after an answer, so with 40 acknowledged
        // the store may hold 40 or 41.
        EXPECT_LE(today.todayMyDataCnt, load.acked[i] + 1) << i;
        total += load.acked[i];
    }
    EXPECT_GE(total, 300u) << "too little load to mean anything";
    std::printf("%u records acknowledged before SIGKILL, all found after the restart\n", total);
}

TEST_P(Durability, SigtermAnswersWhatItTookInAndExitsCleanly) {
    Load load;
    {
        RankdProcess server(args, dir / "log");
        ASSERT_TRUE(server.WaitHealthy(port));
        load = LoadAndStop(server, SIGTERM);
        EXPECT_EQ(server.Wait(10000), 0);
    }
    RankdProcess again(args, dir / "log");
    ASSERT_TRUE(again.WaitHealthy(port));
    RankdClient client(port);
    uint32_t total = 0;
    for (size_t i = 0; i < load.players.size(); ++i) {
        EXPECT_EQ(load.refusals[i], 0u);
        // Equality, unlike after SIGKILL: a record stored during the drain but left unanswered
        // would make the count one too high.
        EXPECT_EQ(client.Today(load.players[i].id).todayMyDataCnt, load.acked[i]) << i;
        total += load.acked[i];
    }
    EXPECT_GE(total, 300u);
    std::printf("%u records answered before the SIGTERM drain ended, exactly those stored\n", total);
}

// Kills that fall between a record's commit and its offer to Redis are what
// the outbox is for: after ten of them every set holds exactly each player's
// best in PostgreSQL.
class RedisDurability : public Durability {};

TEST_P(RedisDurability, TenSigkillsUnderWritesLeaveRedisAgreeingWithPostgres) {
    args.insert(args.end(), {"--redis-prefix", "kills"});
    uint32_t acked = 0;
    // All ten rounds use the same database and Redis, each adding twelve new players. The server's
    // destructor waits for the killed process before the next round starts.
    for (int kill = 0; kill < 10; ++kill) {
        RankdProcess server(args, dir / "log");
        ASSERT_TRUE(server.WaitHealthy(port)) << kill;
        Load load = LoadAndStop(server, SIGKILL);
        for (uint32_t n : load.acked) acked += n;
    }
    RankdProcess again(args, dir / "log");
    ASSERT_TRUE(again.WaitHealthy(port));

    // SetUp puts the database right after --db, so it is args[1].
    pqxx::connection pg(args[1]);
    auto queued = [&] {
        pqxx::nontransaction w(pg);
        return w.exec1("SELECT count(*) FROM ranking_outbox")[0].as<int64_t>();
    };
    // The restarted server gets about ten seconds to empty the outbox; comparing earlier could
    // find Redis still behind.
    for (int i = 0; i < 1000 && queued() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(queued(), 0) << "the outbox was not swept";

    // Each player's best per set as PostgreSQL's records have it (the server runs in UTC).
    std::map<std::string, std::map<std::string, int64_t>> expected;
    {
        // The lateral join turns each record into three rows, one per set, and max then keeps the
        // player's best in each. created_at is in milliseconds, hence the division by 1000.0.
        pqxx::nontransaction w(pg);
        for (const auto& row :
             w.exec("SELECT k, player_id, max(score) FROM records, LATERAL (VALUES ('all'), "
                    "('day:' || to_char(to_timestamp(created_at / 1000.0) AT TIME ZONE 'UTC', 'YYYYMMDD')), "
                    "('month:' || to_char(to_timestamp(created_at / 1000.0) AT TIME ZONE 'UTC', 'YYYYMM'))) "
                    "v(k) "
                    "GROUP BY k, player_id"))
            expected[row[0].as<std::string>()][row[1].as<std::string>()] = row[2].as<int64_t>();
    }
    RedisLink redis(SharedServices::Get().redis.Url());
    // Records made within one UTC day give three sets: all, one day and one month.
    ASSERT_EQ(expected.size(), 3u);
    for (const auto& [set, bests] : expected) {
        RedisReply r = redis.Command({"ZRANGE", "orchard:kills:rank:" + set, "0", "-1", "WITHSCORES"});
        std::map<std::string, int64_t> inRedis;
        // WITHSCORES returns each member followed by its score, so the items are read in pairs.
        for (size_t i = 0; i + 1 < r.items.size(); i += 2)
            inRedis[r.items[i].text] = std::stoll(r.items[i + 1].text);
        // Comparing whole maps catches a missing player, an extra one and an outdated score alike.
        EXPECT_EQ(inRedis, bests) << set;
    }
    // Ten rounds of at least 300 acknowledged records each.
    EXPECT_GE(acked, 3000u);
    std::printf("%u records acknowledged across ten SIGKILLs; Redis agrees with PostgreSQL for %zu players\n",
                acked, expected["all"].size());
}

// A derived fixture needs its own instantiation; this one runs on PgRedis alone because its test
// reads both PostgreSQL and Redis.
INSTANTIATE_TEST_SUITE_P(PgRedis, RedisDurability, ::testing::Values(Backend::PgRedis),
                         [](auto&) { return "pg_redis"; });
INSTANTIATE_TEST_SUITE_P(Sqlite, Durability, ::testing::Values(Backend::Sqlite),
                         [](auto&) { return "sqlite"; });
INSTANTIATE_TEST_SUITE_P(PgRedis, Durability, ::testing::Values(Backend::PgRedis),
                         [](auto&) { return "pg_redis"; });

}  // namespace
