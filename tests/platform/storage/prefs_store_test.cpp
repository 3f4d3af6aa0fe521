/*
 * Exercises PrefsStore on real files: plain reads and writes, killed and competing processes,
 * damaged files, transactions, a full disk and the fallback to memory. The fixture gives each of
 * its tests a new directory and an emptied log, then judges the outcome by stored values, by log
 * lines and by the files moved aside. Spawn and Wait run parts of a test in child processes, which
 * report back only through their exit status and what they leave on disk. Debug::TakeLines is
 * called just before many of the checked steps, so that the lines read afterwards belong to that
 * step.
 */
#include "platform/storage/prefs_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/scene/log.h"

namespace fs = std::filesystem;

namespace {

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/orchard-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        Debug::TakeLines();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string File() const { return (fs::path(dir) / PrefsStore::FILE_NAME).string(); }
    // Leaves out the "-wal" companions, so the size of the result is the number of stores moved
    // aside.
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with("prefs.sqlite3.corrupt-") &&
                !e.path().string().ends_with("-wal"))
                out.push_back(e.path());
        return out;
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // when Spit returns.
    static void Spit(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static bool LogHas(const std::vector<std::string>& lines, std::string_view needle) {
        for (const auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    std::string dir;
};

// Runs `body` in a child process; returns its exit status.
template <class F>
pid_t Spawn(F body) {
    // The parent gets the child's pid at once and must pass it to Wait. The child never returns
    // from here: _exit ends it without running exit handlers, and without it the child would go on
    // to run the remaining tests itself.
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

// Returns the raw status, to be taken apart with WIFEXITED, WEXITSTATUS or WIFSIGNALED; it is not
// the exit code itself.
int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(PrefsStoreTest, OperationsOnDiskAndInMemory) {
    for (bool onDisk : {true, false}) {
        SCOPED_TRACE(onDisk ? "on disk" : "in memory");
        PrefsStore store;
        // A store that was never opened works in memory, so the same checks run on both kinds.
        if (onDisk) {
            ASSERT_TRUE(store.Open(dir));
        }
        EXPECT_EQ(store.IsPersistent(), onDisk);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_EQ(store.GetString("a", "fallback"), "fallback");

        store.SetString("a", "1");
        store.SetString("a", "2");  // replaces
        store.SetString("empty", "");
        store.SetString("quote'key\"", "it's; DROP TABLE prefs; --");
        store.SetString("名前", "ゆうき");
        EXPECT_EQ(store.GetString("a"), "2");
        EXPECT_TRUE(store.HasKey("empty"));  // an empty value is still a key
        EXPECT_EQ(store.GetString("empty", "d"), "");
        EXPECT_EQ(store.GetString("quote'key\""), "it's; DROP TABLE prefs; --");
        EXPECT_EQ(store.GetString("名前"), "ゆうき");
        // Four, not five: the second write to "a" replaced the first.
        EXPECT_EQ(store.Keys().size(), 4u);

        store.DeleteAll();
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_FALSE(store.HasKey("a"));
        store.SetString("after", "x");  // still writable
        EXPECT_EQ(store.GetString("after"), "x");
    }
}

TEST_F(PrefsStoreTest, EveryWriteSurvivesAKilledProcess) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir));
        // A killed process loses nothing the kernel already holds, so the kill below cannot show
        // whether commits are synced to disk. Checking the mode covers that part.
        EXPECT_EQ(store.DurabilityMode(), "wal/full");
        store.SetString("kept", "before");
    }
    // The writer dies the instant its call returns: no close, no checkpoint.
    pid_t pid = Spawn([&] {
        // Opened inside the child because an SQLite connection must not be carried across a fork.
        // For the same reason the store above is gone before Spawn is called.
        PrefsStore store;
        store.Open(dir);
        for (int i = 0; i < 50; ++i) store.SetString("k" + std::to_string(i), std::to_string(i * i));
        kill(getpid(), SIGKILL);
    });
    int status = Wait(pid);
    // Makes sure that the child died by the signal; a normal exit would have closed the store and
    // proved nothing.
    ASSERT_TRUE(WIFSIGNALED(status));

    PrefsStore reopened;
    ASSERT_TRUE(reopened.Open(dir));
    EXPECT_EQ(reopened.GetString("kept"), "before");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(reopened.GetString("k" + std::to_string(i)), std::to_string(i * i));
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(PrefsStoreTest, TwoRunningCopiesWriteAtOnce) {
    constexpr int kCopies = 3, kWrites = 300;
    std::vector<pid_t> pids;
    for (int c = 0; c < kCopies; ++c)
        pids.push_back(Spawn([&, c] {
            PrefsStore store;
            // A failed expectation in a child would not reach the parent's test result, so trouble
            // is reported as an exit code: 2 for a store that did not open, 3 for a logged error.
            if (!store.Open(dir)) _exit(2);
            for (int i = 0; i < kWrites; ++i) {
                store.SetString("copy" + std::to_string(c) + "/" + std::to_string(i), std::to_string(i));
                store.SetString("shared", std::to_string(c));
                if (i % 50 == 0) store.GetString("shared");
            }
            for (const auto& line : Debug::TakeLines())
                if (line.starts_with("error:")) _exit(3);
        }));
    for (pid_t pid : pids) {
        int status = Wait(pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir));
    // 3 copies × 300 own keys, plus the one "shared" key they all overwrite: 901. A write lost to
    // a locked database would lower the count.
    EXPECT_EQ(store.Keys().size(), size_t(kCopies * kWrites + 1));
    for (int c = 0; c < kCopies; ++c)
        EXPECT_EQ(store.GetString("copy" + std::to_string(c) + "/" + std::to_string(kWrites - 1)),
                  std::to_string(kWrites - 1));
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(PrefsStoreTest, DamagedFileIsMovedAsideAndReplaced) {
    // A real store with enough rows to span several pages, to damage below.
    auto makeStore = [&] {
        PrefsStore s;
        s.Open(dir);
        // The values alone take 400 × 40 = 16000 bytes, more than the three pages of 4096 (12288
        // bytes) that the size checks ask for.
        for (int i = 0; i < 400; ++i) s.SetString("key" + std::to_string(i), std::string(40, 'v'));
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"not a database", [&] { Spit(File(), "this is not what a database looks like, at all"); }},
        {"zeroed header",
         [&] {
             makeStore();
             std::string bytes = Slurp(File());
             // The first 100 bytes of an SQLite file are its header, which marks it as a database
             // and holds the page size.
             std::fill(bytes.begin(), bytes.begin() + 100, '\0');
             Spit(File(), bytes);
         }},
        {"scrambled pages",
         [&] {
             makeStore();
             std::string bytes = Slurp(File());
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Starts at the second page and leaves the first intact, so the header still looks
             // right and the damage shows only when later pages are read.
             for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = char(i * 131);
             Spit(File(), bytes);
         }},
        {"truncated",
         [&] {
             makeStore();
             // Keeps the first page whole and 100 bytes of the second, so the header describes
             // more pages than the file has.
             fs::resize_file(File(), 4096 + 100);
         }},
        {"someone else's table",
         [&] {
             // A database, but prefs has another shape: as useless as a damaged one.
             std::string cmd = "sqlite3 '" + File() + "' 'CREATE TABLE prefs(id INTEGER, blob BLOB)'";
             ASSERT_EQ(std::system(cmd.c_str()), 0);
         }},
        {"someone else's database",
         [&] {
             std::string cmd =
                 "sqlite3 '" + File() + "' 'CREATE TABLE scores(n INTEGER); INSERT INTO scores VALUES(7)'";
             ASSERT_EQ(std::system(cmd.c_str()), 0);
         }},
        // SQLite itself takes files this short for a new database and writes over them.
        {"empty", [&] { Spit(File(), ""); }},
        {"one byte", [&] { Spit(File(), "S"); }},
        {"store cut to its first byte",
         [&] {
             makeStore();
             fs::resize_file(File(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory; otherwise stores moved aside by earlier cases
        // would be counted as well.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.damage();
        std::string original = Slurp(File());
        Debug::TakeLines();

        PrefsStore store;
        ASSERT_TRUE(store.Open(dir));
        auto lines = Debug::TakeLines();
        EXPECT_TRUE(LogHas(lines, "is damaged or not a preferences store"))
            << (lines.empty() ? "" : lines[0]);
        auto moved = MovedAside();
        ASSERT_EQ(moved.size(), 1u);
        // Compared with == inside EXPECT_TRUE so that a failure does not print two binary files.
        EXPECT_TRUE(Slurp(moved[0]) == original);  // kept, unchanged, for whoever wants to look
        EXPECT_TRUE(store.Keys().empty());

        store.SetString("fresh", "yes");
        // Opened while the first store is still open. The count below stays at one, so the
        // replacement is accepted as a valid store.
        PrefsStore again;
        ASSERT_TRUE(again.Open(dir));
        EXPECT_EQ(again.GetString("fresh"), "yes");
        EXPECT_EQ(MovedAside().size(), 1u);
    }
}

TEST_F(PrefsStoreTest, EmptiedStoreGoesAsideWithItsWal) {
    // Killed with its last writes still only in the WAL, then the file emptied:
    // opening it as it is would delete that WAL.
    pid_t pid = Spawn([&] {
        PrefsStore store;
        store.Open(dir);
        store.SetString("best", "1270");
        kill(getpid(), SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(Wait(pid)));
    ASSERT_TRUE(fs::exists(File() + "-wal"));
    // Read before the store is opened, as the copy to compare the moved WAL with.
    std::string wal = Slurp(File() + "-wal");
    fs::resize_file(File(), 0);

    PrefsStore store;
    ASSERT_TRUE(store.Open(dir));
    EXPECT_TRUE(LogHas(Debug::TakeLines(), "not a database: 0 bytes"));
    EXPECT_TRUE(store.Keys().empty());
    auto moved = MovedAside();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(fs::file_size(moved[0]), 0u);
    // SQLite looks for a WAL under the database's name plus "-wal", so the WAL has to take on the
    // new name for the two to stay a pair.
    EXPECT_TRUE(Slurp(moved[0].string() + "-wal") == wal);
}

TEST_F(PrefsStoreTest, TransactionCommitsAllOrNothing) {
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir));
    store.SetString("kept", "old");

    // Returning false from the body rolls back, and Transaction then returns false itself.
    EXPECT_FALSE(store.Transaction([&] {
        store.SetString("kept", "new");
        EXPECT_EQ(store.GetString("kept"), "new");  // its own writes are visible inside
        return false;
    }));
    EXPECT_EQ(store.GetString("kept"), "old");

    // Inner transactions join the outer one: its failure undoes theirs.
    EXPECT_FALSE(store.Transaction([&] {
        // The inner call returns true although nothing is final yet; whether its write stays
        // depends on the outer body.
        EXPECT_TRUE(store.Transaction([&] { return store.SetString("inner", "1"); }));
        EXPECT_TRUE(store.InTransaction());
        return false;
    }));
    EXPECT_FALSE(store.HasKey("inner"));
    EXPECT_FALSE(store.InTransaction());

    EXPECT_TRUE(store.Transaction([&] { return store.SetString("a", "1") && store.SetString("b", "2"); }));
    // A second connection sees only committed data, so this checks the commit and not just the
    // first store's own view.
    PrefsStore other;
    ASSERT_TRUE(other.Open(dir));
    EXPECT_EQ(other.GetString("a"), "1");
    EXPECT_EQ(other.GetString("b"), "2");
}

TEST_F(PrefsStoreTest, StoreDamagedWhileOpenIsReplacedAndTheTransactionRunAgain) {
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir));
    for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(40, 'v'));
    // Everything into the main file, which is then scrambled under the open store.
    std::string cmd = "sqlite3 '" + File() + "' 'PRAGMA wal_checkpoint(TRUNCATE)' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string bytes = Slurp(File());
    ASSERT_GT(bytes.size(), 3 * 4096u);
    for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = char(i * 131);
    {
        // Opening for both reading and writing keeps the file and its length, so the open store's
        // handle sees the changed bytes. The block closes the stream, which flushes it before the
        // transaction starts.
        std::fstream f(File(), std::ios::in | std::ios::out | std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    Debug::TakeLines();

    int runs = 0;
    EXPECT_TRUE(store.Transaction([&] {
        ++runs;
        return store.SetString("key200", "after") && store.SetString("best", "1270");
    }));
    // The first run meets the damage; the store is then replaced and the body runs again from the
    // start on the new one. A body passed to Transaction must therefore bear being run twice.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(LogHas(Debug::TakeLines(), "went bad"));
    ASSERT_EQ(MovedAside().size(), 1u);
    PrefsStore reopened;
    ASSERT_TRUE(reopened.Open(dir));
    EXPECT_EQ(reopened.GetString("best"), "1270");
    EXPECT_EQ(reopened.GetString("key200"), "after");
}

TEST_F(PrefsStoreTest, FullDiskFailsTheWriteAndTheWholeTransaction) {
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir));
    store.SetString("best", "100");
    Debug::TakeLines();

    PrefsStore::SimulateFreeSpace(0);
    EXPECT_FALSE(store.SetString("best", "200"));
    EXPECT_FALSE(
        store.Transaction([&] { return store.SetString("best", "300") && store.SetString("list", "x"); }));
    // The limit is set on the class, not on this store, so it has to be lifted again before later
    // stores write.
    PrefsStore::SimulateFreeSpace(PrefsStore::UNLIMITED);
    EXPECT_TRUE(LogHas(Debug::TakeLines(), "database or disk is full"));

    EXPECT_EQ(store.GetString("best"), "100");
    EXPECT_FALSE(store.HasKey("list"));
    EXPECT_TRUE(MovedAside().empty());  // a full disk is no damage
    EXPECT_TRUE(store.SetString("best", "200"));
    PrefsStore reopened;
    ASSERT_TRUE(reopened.Open(dir));
    EXPECT_EQ(reopened.GetString("best"), "200");
}

TEST_F(PrefsStoreTest, TransactionsOfCopiesDoNotLoseEachOthersUpdates) {
    // Each copy adds to a stored count by reading and writing it back: the
    // shape of every merge the game does with what another copy stored.
    constexpr int kCopies = 3, kAdds = 100;
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir));
        store.SetString("count", "0");
    }
    std::vector<pid_t> pids;
    for (int c = 0; c < kCopies; ++c)
        pids.push_back(Spawn([&] {
            PrefsStore store;
            if (!store.Open(dir)) _exit(2);
            for (int i = 0; i < kAdds; ++i)
                if (!store.Transaction([&] {
                        // The read has to happen inside the transaction. If two copies could both
                        // read 7, both would write 8 and one addition would be lost; the final
                        // count of 3 × 100 = 300 shows that none was.
                        int n = std::stoi(store.GetString("count", "0"));
                        return store.SetString("count", std::to_string(n + 1));
                    }))
                    _exit(3);
        }));
    for (pid_t pid : pids) {
        int status = Wait(pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir));
    EXPECT_EQ(store.GetString("count"), std::to_string(kCopies * kAdds));
}

TEST_F(PrefsStoreTest, PlaceThatCannotBeWrittenFallsBackToMemory) {
    // A regular file in the path stops directory creation even for root, which a directory without
    // write permission would not.
    Spit(fs::path(dir) / "file", "a file where a directory should be");
    PrefsStore store;
    EXPECT_FALSE(store.Open((fs::path(dir) / "file" / "orchard").string()));
    EXPECT_TRUE(LogHas(Debug::TakeLines(), "keeping preferences in memory"));
    EXPECT_FALSE(store.IsPersistent());
    store.SetString("k", "v");
    EXPECT_EQ(store.GetString("k"), "v");

    // The store path itself taken by a directory.
    fs::create_directories(File());
    PrefsStore blocked;
    EXPECT_FALSE(blocked.Open(dir));
    blocked.SetString("k", "v");
    EXPECT_EQ(blocked.GetString("k"), "v");
    EXPECT_TRUE(fs::is_directory(File()));  // not ours to move
}

TEST_F(PrefsStoreTest, CurrentStoreDefaultsToMemoryAndCanBeSwapped) {
    PrefsStore& builtIn = PrefsStore::Current();
    EXPECT_FALSE(builtIn.IsPersistent());
    PrefsStore mine;
    ASSERT_TRUE(mine.Open(dir));
    PrefsStore::SetCurrent(&mine);
    EXPECT_EQ(&PrefsStore::Current(), &mine);
    // mine is a local, so it must be unset before it is destroyed, or Current() would refer to a
    // dead object.
    PrefsStore::SetCurrent(nullptr);
    EXPECT_EQ(&PrefsStore::Current(), &builtIn);
}

TEST(DefaultDataDirTest, FollowsXdgThenHome) {
    // Copies the value, since a pointer from getenv may not outlive a later setenv. The optional
    // keeps "unset" apart from "set but empty", so the variables can be restored exactly at the
    // end.
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    struct Case {
        const char* xdg;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/data", "/srv/data/orchard"},
        {"relative/data", "/home/ann/.local/share/orchard"},  // relative XDG paths are ignored
        {"", "/home/ann/.local/share/orchard"},
        {nullptr, "/home/ann/.local/share/orchard"},
    };
    setenv("HOME", "/home/ann", 1);
    for (const Case& c : cases) {
        // The null row removes the variable while the "" row sets it to an empty string; both must
        // lead to the path under HOME.
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(DefaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    xdg ? setenv("XDG_DATA_HOME", xdg->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
}

}  // namespace
