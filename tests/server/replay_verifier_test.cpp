// The replays' verifier on its worker processes (this test binary, run as
// `--replay-worker` the way orchard-rankd runs itself): replays sent at once
// each get their own verdict, and a worker that dies, hangs or talks nonsense
// costs only the record it was playing, is replaced, and is never left behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "game_replays.h"
#include "protocol/replay.h"
#include "rankd_fixture.h"
#include "replay_verifier.h"
#include "support/loopback.h"
#include "support/subprocess.h"

namespace {

// A file that can't be opened reads as an empty string. The helpers below rely on that, since a
// process can end and its /proc entry vanish between finding it and reading it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Live worker processes (not zombies) whose parent is `parent`.
std::vector<pid_t> WorkersOf(pid_t parent) {
    // Builds the list from a single scan of /proc, so it is a snapshot. A process that ends during
    // the scan reads as an empty stat and is skipped.
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        // Only the all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = ReadFile("/proc/" + name + "/stat");
        size_t paren = stat.rfind(')');  // the name before it may hold anything
        // After the last ')' come a space, the state letter, a space and the parent's pid. In "42
        // (a) b) S 17 ..." the state is at paren + 2 and 17 starts at paren + 4, so anything
        // shorter is skipped.
        if (paren == std::string::npos || paren + 4 >= stat.size()) continue;
        char state = stat[paren + 2];
        pid_t ppid = pid_t(std::atol(stat.c_str() + paren + 4));
        // The arguments in cmdline are separated by NUL bytes. std::string::find goes by length,
        // so it searches past them.
        std::string cmdline = ReadFile("/proc/" + name + "/cmdline");
        if (ppid == parent && state != 'Z' && cmdline.find("--replay-worker") != std::string::npos)
            found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// The state letter from /proc, or 0 once the process is gone altogether. A zombie still answers
// 'Z', which lets callers tell ended from reaped.
char StateOf(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// Polls every 5 ms for up to about 10 s, then reads the state once more for the answer.
bool WaitForState(pid_t pid, char state) {
    for (int i = 0; i < 2000 && StateOf(pid) != state; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return StateOf(pid) == state;
}

// True for a zombie too, as its /proc entry stays until its parent reaps it. Expecting false
// therefore checks that the process has ended and was also reaped.
bool Exists(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

// Until `pid`'s stdin holds `bytes` unread: the replay has been handed to a
// worker that is not reading it.
bool WaitForUnreadInput(pid_t pid, size_t bytes) {
    // Opening the /proc link to a pipe gives a second read end of that same pipe, and O_NONBLOCK
    // keeps the open from waiting for a writer.
    int fd = open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    bool arrived = false;
    for (int i = 0; i < 2000 && !arrived; ++i) {
        int queued = 0;
        // FIONREAD counts the unread bytes without taking them, so the worker's input is left
        // intact. The count can't exceed what the pipe holds, so `bytes` has to fit in its buffer.
        arrived = ioctl(fd, FIONREAD, &queued) == 0 && size_t(queued) >= bytes;
        if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // While this extra read end is open, a writer to the pipe would see no broken pipe even with
    // the worker dead. It is closed before the caller goes on to kill the worker.
    close(fd);
    return arrived;
}

// The verifiers' log callback points into the fixture. Each test keeps its verifier as a local, so
// the verifier is destroyed before the log and mutex it writes to.
class ReplayVerifierTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can index GameReplays()
    // entries and use their files and scores without checking them again.
    void SetUp() override {
        for (const GameReplay& r : GameReplays()) {
            ASSERT_FALSE(r.file.empty()) << "the game did not play its round of seed " << r.seed;
            ASSERT_GT(r.score, 0u) << "orchard --verify did not pass seed " << r.seed;
        }
    }

    ReplayVerifierConfig Config(int workers) {
        ReplayVerifierConfig c;
        c.required = true;
        c.workers = workers;
        c.log = [this](nlohmann::json line) {
            // Tests call Judge from several threads and read the log from their own, so both sides
            // take the lock.
            std::lock_guard lock(_logMutex);
            _log.push_back(std::move(line));
        };
        return c;
    }
    // Returns a copy made under the lock, so a caller can walk it while the verifier goes on
    // logging.
    std::vector<nlohmann::json> Logged() {
        std::lock_guard lock(_logMutex);
        return _log;
    }
    static std::string Encoded(const GameReplay& r) { return Replay::ToBase64Url(r.file); }

private:
    std::mutex _logMutex;
    std::vector<nlohmann::json> _log;
};

TEST_F(ReplayVerifierTest, ReplaysSentAtOnceEachGetTheirOwnVerdict) {
    struct Case {
        std::string replay;
        uint32_t claimed;
        bool verified;
        std::string reason;  // the reason's start
    };
    std::vector<Case> cases;
    for (const GameReplay& r : GameReplays()) {
        std::vector<uint8_t> damaged = r.file;
        // Flipping one bit with XOR always changes the byte, whatever it was, so the damaged copy
        // differs from the original in every run.
        damaged[damaged.size() / 2] ^= 0x20;
        cases.push_back({Encoded(r), r.score, true, ""});
        // An intact replay with a claim one too high: a replay worth 120 sent as 121 must be
        // refused, with both numbers in the reason.
        cases.push_back({Encoded(r), r.score + 1, false,
                         "replay scores " + std::to_string(r.score) + ", not the claimed " +
                             std::to_string(r.score + 1)});
        cases.push_back({Replay::ToBase64Url(damaged), r.score, false, "replay: "});
    }
    cases.push_back(
        {Replay::ToBase64Url(std::vector<uint8_t>(64, 0x4f)), 120, false, "replay: not a replay"});
    const size_t rounds = 2;  // each case twice over, all at once on four workers

    std::vector<pid_t> workers;
    ReplayVerifier::Counters counters;
    {
        // The inner scope ends the verifier before the checks on leftover processes. The worker
        // pids and counters are copied out while it is still alive.
        ReplayVerifier verifier(Config(4));
        std::vector<std::future<ReplayVerifier::Judgement>> judged;
        // std::launch::async gives each call its own thread at once. A deferred call would run
        // only inside get(), one after another, and the replays would never overlap.
        for (size_t i = 0; i < rounds * cases.size(); ++i)
            judged.push_back(std::async(std::launch::async, [&, i] {
                const Case& c = cases[i % cases.size()];
                return verifier.Judge(&c.replay, c.claimed);
            }));
        for (size_t i = 0; i < judged.size(); ++i) {
            const Case& c = cases[i % cases.size()];
            ReplayVerifier::Judgement j = judged[i].get();
            SCOPED_TRACE("case " + std::to_string(i % cases.size()) + ": " + c.reason);
            EXPECT_EQ(j.verified, c.verified) << j.reason;
            EXPECT_EQ(j.store, c.verified);
            // rfind(prefix, 0) == 0 means "starts with". The verified cases have an empty prefix,
            // which matches any reason.
            EXPECT_EQ(j.reason.rfind(c.reason, 0), 0u) << j.reason;
            EXPECT_NE(j.reason, "replay: the verifier failed");
        }
        workers = WorkersOf(getpid());
        counters = verifier.counters();
    }
    EXPECT_EQ(workers.size(), 4u) << "one process per worker";
    EXPECT_EQ(counters.verified, rounds * GameReplays().size());
    // With N replays there are 3N + 1 cases, N of them verified. Two rounds thus give 2N verified
    // and 2(2N + 1) refused.
    EXPECT_EQ(counters.refused, rounds * (cases.size() - GameReplays().size()));
    EXPECT_EQ(counters.failures, 0u);
    EXPECT_GT(counters.seconds, 0);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // log.
    EXPECT_TRUE(Logged().empty()) << Logged().front().dump();
    for (pid_t pid : workers) EXPECT_FALSE(Exists(pid)) << "worker " << pid << " outlived its verifier";
}

// The worker is stopped with the replay in its input: killed there, or left
// to the wall-clock bound.
TEST_F(ReplayVerifierTest, AWorkerLostMidReplayCostsOnlyThatRecord) {
    struct Case {
        const char* what;
        bool killIt;
        std::string logged;
    };
    const Case cases[] = {{"killed while it plays", true, "killed by SIGKILL"},
                          {"stuck past the wall clock", false, "no verdict within 2 s"}};
    const GameReplay& first = GameReplays()[0];
    const GameReplay& second = GameReplays()[1];
    const std::string a = Encoded(first), b = Encoded(second);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a single worker, the one stopped below is the only one that could take the second
        // replay.
        ReplayVerifierConfig config = Config(1);
        config.wallSeconds = 2;
        ReplayVerifier verifier(config);
        ASSERT_TRUE(verifier.Judge(&a, first.score).verified);
        std::vector<pid_t> workers = WorkersOf(getpid());
        ASSERT_EQ(workers.size(), 1u);
        pid_t lost = workers[0];

        // The signal takes effect asynchronously. Without waiting for 'T', the worker might still
        // read the next replay and answer it.
        kill(lost, SIGSTOP);
        ASSERT_TRUE(WaitForState(lost, 'T')) << "the worker did not stop";
        auto pending = std::async(std::launch::async, [&] { return verifier.Judge(&b, second.score); });
        // The size is that of the raw replay file plus four bytes, not of its Base64 text.
        ASSERT_TRUE(WaitForUnreadInput(lost, 4 + second.file.size()))
            << "the replay never reached the worker";
        // SIGKILL ends even a stopped process. In the other case nothing more is sent, and the 2 s
        // wall-clock bound has to end the wait.
        if (c.killIt) kill(lost, SIGKILL);
        ReplayVerifier::Judgement j = pending.get();
        EXPECT_FALSE(j.verified);
        EXPECT_FALSE(j.store);
        EXPECT_EQ(j.reason, "replay: the verifier failed");

        std::vector<nlohmann::json> log = Logged();
        ASSERT_FALSE(log.empty());
        // The log is shared by both cases, so the newest entry is the one to look at.
        EXPECT_EQ(log.back().value("replay_worker", 0), lost) << log.back().dump();
        EXPECT_EQ(log.back().value("error", ""), c.logged) << log.back().dump();
        EXPECT_FALSE(Exists(lost)) << "the lost worker is reaped";

        // Its replacement plays the same replay to its score.
        EXPECT_TRUE(verifier.Judge(&b, second.score).verified);
        workers = WorkersOf(getpid());
        ASSERT_EQ(workers.size(), 1u);
        EXPECT_NE(workers[0], lost);
        ReplayVerifier::Counters n = verifier.counters();
        EXPECT_EQ(n.verified, 2u);
        // The lost replay counts both as refused and as a failure. The two verified are the first
        // replay and the second one's retry.
        EXPECT_EQ(n.refused, 1u);
        EXPECT_EQ(n.failures, 1u);
    }
}

// Programs in the worker's place that break its side of the pipes.
TEST_F(ReplayVerifierTest, WorkersThatMisbehaveAreReplaced) {
    TempDir dir("orchard-workers");
    struct Case {
        const char* what;
        const char* script;  // empty: no such program
        std::string logged;  // the logged error's start
        int times = 2;       // replays sent: the later ones go to its replacements
    };
    const Case cases[] = {
        {"exits at once", "exit 3", "exited with status 3"},
        // The kernel's limit is ceil(cpuSeconds) + 2 s of CPU time.
        {"spins past its CPU limit", "while :; do :; done", "killed by SIGXCPU", 1},
        {"answers nonsense", "echo nonsense; exec sleep 30", "answered something other than a verdict"},
        {"a verdict without its score", "echo '{\"ok\":true}'; exec sleep 30",
         "answered something other than a verdict"},
        {"an endless line", "exec cat /dev/zero", "answered something other than a verdict"},
        {"cannot be run", "", "cannot start a worker: cannot run "},
    };
    const std::string replay = Encoded(GameReplays()[0]);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayVerifierConfig config = Config(1);
        config.cpuSeconds = 1;
        // Well above the 3 s of CPU time that cpuSeconds = 1 allows, so the spinning script meets
        // the CPU limit first. It is also below the scripts' 30 s sleep, and the logged error
        // shows which bound or check ended a worker.
        config.wallSeconds = 20;
        config.program = dir / ("worker" + std::to_string(++n));
        if (*c.script) {
            // The temporary stream closes at the end of this statement, so the script is fully
            // written and no longer open for writing when it is run.
            std::ofstream(config.program) << "#!/bin/sh\n" << c.script << "\n";
            std::filesystem::permissions(config.program, std::filesystem::perms::owner_all);
        }
        // The fixture's log grows over all the cases, so this case's entries start at the current
        // size.
        size_t logged = Logged().size();
        {
            ReplayVerifier verifier(config);
            for (int i = 0; i < c.times; ++i) {
                ReplayVerifier::Judgement j = verifier.Judge(&replay, GameReplays()[0].score);
                EXPECT_FALSE(j.verified);
                EXPECT_EQ(j.reason, "replay: the verifier failed");
            }
            EXPECT_EQ(verifier.counters().failures, uint64_t(c.times));
            EXPECT_TRUE(WorkersOf(getpid()).empty()) << "a failed worker is killed at once";
        }
        std::vector<nlohmann::json> log = Logged();
        ASSERT_EQ(log.size(), logged + size_t(c.times));
        for (size_t i = logged; i < log.size(); ++i) {
            EXPECT_EQ(log[i].value("error", "").rfind(c.logged, 0), 0u) << log[i].dump();
            // An entry without a pid reads as 0 and has no process to look for. The pid finds a
            // worker even after it has exec'd another program and its command line has changed.
            int pid = log[i].value("replay_worker", 0);
            if (pid > 0) {
                EXPECT_FALSE(Exists(pid)) << "worker " << pid << " left behind";
            }
        }
    }
}

// The kernel counts a process's CPU time from its start: a worker that plays
// replays worth more than its limit in all must still play the next one.
TEST_F(ReplayVerifierTest, AWorkerPlaysPastItsCpuLimitInAll) {
    const GameReplay& r = GameReplays()[0];
    const std::string replay = Encoded(r);
    double each = 0;  // CPU seconds of one play, slower under the sanitizers
    {
        ReplayVerifier probe(Config(1));
        ASSERT_TRUE(probe.Judge(&replay, r.score).verified);
        each = probe.counters().seconds;
    }
    ReplayVerifierConfig config = Config(1);
    // Twice the measured cost leaves room for any single play. If one play takes 0.4 s, cpuSeconds
    // is ceil(0.8) = 1 and the limit is 3 s, so the loop runs until more than 3.4 s are used,
    // which is 9 plays.
    config.cpuSeconds = std::ceil(2 * each);
    const double limit = config.cpuSeconds + 2;  // the kernel's, counted from the worker's start
    ReplayVerifier verifier(config);
    for (int plays = 0; verifier.counters().seconds <= limit + each; ++plays) {
        // Ends the loop if the counted seconds stop growing.
        ASSERT_LT(plays, 100);
        ASSERT_TRUE(verifier.Judge(&replay, r.score).verified) << "play " << plays;
    }
    EXPECT_EQ(verifier.counters().failures, 0u);
    EXPECT_EQ(WorkersOf(getpid()).size(), 1u) << "one worker played them all";
}

// orchard-rankd itself: its records verify on its workers, and its workers
// end with it, whether it is asked to stop or killed.
TEST_F(ReplayVerifierTest, TheServersWorkersEndWithIt) {
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGKILL");
        TempDir dir("orchard-rankd-pool");
        int port = FreeLoopbackPort();
        Subprocess server;
        ASSERT_TRUE(server.Start({RANKD_BINARY, "--listen", "127.0.0.1:" + std::to_string(port), "--db",
                                  "sqlite:" + (dir / "rank.db"), "--rate-limit", "0", "--require-verified",
                                  "--verify-workers", "2"}));
        RankdClient client(port);
        // An answer with status 0 means the server isn't listening yet. The loop sleeps at most 5
        // s in all, and a server still not up shows in the posts below.
        for (int i = 0; i < 500 && client.Get("/healthz").status != 200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::future<Answer>> posts;
        for (const GameReplay& r : GameReplays())
            posts.push_back(std::async(std::launch::async, [&, port] {
                // Each thread makes its own client, so the records travel on separate connections
                // at the same time.
                return RankdClient(port).Post(Wire::INSERT_RECORD, {{"id", "0"},
                                                                    {"name", "pool"},
                                                                    {"score", Wire::ToDecimal(r.score)},
                                                                    {"clearNum", "1"},
                                                                    {"replay", Encoded(r)}});
            }));
        for (auto& p : posts) {
            Answer a = p.get();
            EXPECT_EQ(a.status, 200) << a.body;
        }
        // Taken before the signal: once the server is dead its orphans get a new parent, and a
        // search by the server's pid would miss them.
        std::vector<pid_t> workers = WorkersOf(server.pid());
        EXPECT_EQ(workers.size(), 2u);

        server.Signal(sig);
        int status = server.Wait(15000);
        // Only SIGTERM lets the server shut down and choose its exit status.
        if (sig == SIGTERM) {
            EXPECT_EQ(status, 0);
        }
        for (pid_t pid : workers) {
            // One killed with the server is init's to reap, a zombie until then.
            for (int i = 0; i < 500 && StateOf(pid) != 0 && StateOf(pid) != 'Z'; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            char state = StateOf(pid);
            // After SIGTERM the workers must be gone entirely, which means reaped. After SIGKILL
            // the server can't reap them, so a zombie is accepted as well.
            EXPECT_TRUE(state == 0 || (sig == SIGKILL && state == 'Z'))
                << "worker " << pid << " outlived the server, state " << state;
        }
    }
}

}  // namespace
