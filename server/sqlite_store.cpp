/*
 * Keeps players, records and reports in one SQLite file and answers rank questions from indexes in
 * memory for all time, one day and one month. Calling threads queue their writes for a single
 * writer thread, which commits them in batches, then updates the indexes and only then wakes the
 * callers. Table reads go through a pool of connections. The indexes are filled from the records
 * at opening; the day and month ones are refilled when a question comes for another period.
 */
#include "sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "rank_index.h"

namespace {

// One connection and its cached statements. NOMUTEX leaves out SQLite's own locking, so only one
// thread at a time may use it; the writer thread and the reader pool see to that.
class Db {
public:
    explicit Db(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle, which carries the message and has to be
            // closed; without one only the code can be explained.
            std::string why = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
            sqlite3_close(_db);
            _db = nullptr;
            throw StoreError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(_db, 5000);
    }
    ~Db() {
        // sqlite3_close refuses a connection that still has statements, so they are finalized
        // first.
        for (auto& [sql, stmt] : _cache) sqlite3_finalize(stmt);
        sqlite3_close(_db);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err ? err : "?";
            sqlite3_free(err);
            throw StoreError(std::string("sqlite: ") + why);
        }
    }

    // A prepared statement kept for the connection's life, reset for reuse.
    sqlite3_stmt* Prepare(const char* sql) {
        // The key is the pointer, not the text: callers pass string literals, whose addresses stay
        // fixed. SQL built in a reused buffer would find the wrong statement here.
        for (auto& [s, stmt] : _cache)
            if (s == sql) {
                sqlite3_reset(stmt);
                // A reset keeps the old bindings, so they are cleared as well.
                sqlite3_clear_bindings(stmt);
                return stmt;
            }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) Fail();
        _cache.emplace_back(sql, stmt);
        return stmt;
    }

    // sqlite3_step, failing on anything but a row or the end.
    bool Step(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail();
    }

    // A statement left on a row keeps its read snapshot open; pooled
    // connections drop theirs before the next user.
    void ResetAll() {
        for (auto& [sql, stmt] : _cache) sqlite3_reset(stmt);
    }

    int64_t LastId() const { return sqlite3_last_insert_rowid(_db); }
    [[noreturn]] void Fail() const { throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(_db)); }

private:
    sqlite3* _db = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> _cache;
};

void Bind(sqlite3_stmt* s, int i, int64_t v) {
    sqlite3_bind_int64(s, i, v);
}
void Bind(sqlite3_stmt* s, int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument need not outlive the call.
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
void Bind(sqlite3_stmt* s, int i, const SecretHash& v) {
    sqlite3_bind_blob(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
// Binds the arguments in order, counting from 1 as SQLite does. The statement comes from the
// cache, so calling this again with the same literal ends the earlier use of it.
template <typename... Args>
sqlite3_stmt* Query(Db& db, const char* sql, const Args&... args) {
    sqlite3_stmt* s = db.Prepare(sql);
    int i = 0;
    (Bind(s, ++i, args), ...);
    return s;
}

// Runs at each opening. IF NOT EXISTS leaves an existing table as it is, so a column added here
// also needs an ALTER TABLE in the constructor, as `verified` has. The index on created_at serves
// the range query in Rebuild.
const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS players(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, secret_hash BLOB NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS records(
  id INTEGER PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
  score INTEGER NOT NULL, clear_num INTEGER NOT NULL, created_at INTEGER NOT NULL,
  verified INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS records_at ON records(created_at);
CREATE TABLE IF NOT EXISTS reports(
  id INTEGER PRIMARY KEY, player_id INTEGER NOT NULL, body TEXT NOT NULL, created_at INTEGER NOT NULL);
)";

// One period's standings and each player's number of records in it.
struct PeriodIndex {
    PeriodBounds bounds;
    RankIndex ranks;
    uint64_t records = 0;
    int64_t appliedUpTo = 0;  // records with a higher id are not in yet

    void Apply(int64_t recordId, uint32_t player, uint32_t score, int64_t at) {
        // Rebuild may have read a committed record whose job is still waiting for the index lock;
        // the id test keeps it from counting twice. If Rebuild read up to id 40, the job for 40
        // returns here and 41 is added. This relies on records being applied in rising order of
        // id.
        if (recordId <= appliedUpTo || !bounds.Contains(at)) return;
        appliedUpTo = recordId;
        ranks.Offer(player, score, recordId);
        ++records;
    }
};

// The indexes live in one process, so a second server on the same file would
// rank from a stale copy: the first one holds a lock beside the file.
class ProcessLock {
public:
    explicit ProcessLock(const std::string& path)
        : _fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (_fd < 0) throw StoreError("cannot open " + path);
        // The lock goes when the file is closed or the process ends, so a leftover lock file
        // blocks nobody. LOCK_NB makes a second server fail at once instead of waiting.
        if (flock(_fd, LOCK_EX | LOCK_NB) != 0) {
            // The destructor does not run for an object whose constructor throws.
            close(_fd);
            throw StoreError(path + " is held by another orchard-rankd; use PostgreSQL + Redis for several");
        }
    }
    ~ProcessLock() { close(_fd); }

private:
    int _fd;
};

class SqliteStore final : public RankStore {
public:
    explicit SqliteStore(const std::string& path) : _lock(path + ".lock"), _path(path), _writer(path) {
        // WAL lets the pooled readers work from a snapshot while the writer commits. With FULL
        // each commit syncs the log to disk, a cost CommitBatch spreads over its jobs. Foreign
        // keys are enforced per connection, and this is the one that writes.
        _writer.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        _writer.Exec(SCHEMA);
        // Stores made before records carried their verification get the column.
        sqlite3_stmt* hasVerified =
            Query(_writer, "SELECT count(*) FROM pragma_table_info('records') WHERE name = 'verified'");
        bool missing = _writer.Step(hasVerified) && sqlite3_column_int(hasVerified, 0) == 0;
        // Ends the count's read, still open on its row, before the table is altered.
        _writer.ResetAll();
        if (missing) _writer.Exec("ALTER TABLE records ADD COLUMN verified INTEGER NOT NULL DEFAULT 0");
        // Every period of the present is built before the first request, in
        // one pass over the records.
        Periods now = PeriodsAt(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
        // All time takes in the whole range and has no need to move: Current compares the keys of
        // the day and the month only.
        _all.bounds = {INT64_MIN, INT64_MAX, 0};
        _day.bounds = now.day;
        _month.bounds = now.month;
        {
            Reader r(*this);
            Rebuild(*r, {&_all, &_day, &_month});
        }
        // Started last: from here on _writer belongs to the thread, and a constructor that threw
        // after this would destroy a joinable thread, which ends the process.
        _thread = std::thread([this] { WriterLoop(); });
    }

    ~SqliteStore() override {
        {
            // Set under the mutex, so the writer cannot miss it between testing its condition and
            // falling asleep.
            std::lock_guard lock(_queueMutex);
            _stopping = true;
        }
        _queueReady.notify_all();
        _thread.join();  // the loop drains the queue before it ends
    }

    std::optional<SecretHash> FindPlayer(uint32_t id) override {
        Reader r(*this);
        sqlite3_stmt* s = Query(*r, "SELECT secret_hash FROM players WHERE id = ?", int64_t(id));
        if (!r->Step(s)) return std::nullopt;
        SecretHash h{};
        if (sqlite3_column_bytes(s, 0) == int(h.size()))
            std::memcpy(h.data(), sqlite3_column_blob(s, 0), h.size());
        return h;
    }

    uint32_t CreatePlayer(const std::string& name, const SecretHash& hash, int64_t at) override {
        uint32_t id = 0;
        // The job fills this frame's local from the writer thread, which works because Write does
        // not return before a queued job is answered.
        Write([&](Db& db) { id = InsertPlayer(db, name, hash, at); }, {});
        return id;
    }

    void RenamePlayer(uint32_t id, const std::string& name) override {
        Write(
            [&](Db& db) {
                // An unknown id matches no row and passes without an error.
                db.Step(Query(db, "UPDATE players SET name = ? WHERE id = ?", name, int64_t(id)));
            },
            {});
    }

    uint32_t InsertRecord(const NewRecord& rec) override {
        uint32_t player = rec.playerId;
        int64_t recordId = 0;
        Write(
            [&](Db& db) {
                // Player id 0 asks for a new player, made in the same savepoint as the record: if
                // the record fails, the player goes with it. Otherwise an empty name keeps the
                // stored one, and `name <> ?` spares a write when nothing changes.
                if (player == 0) {
                    player = InsertPlayer(db, rec.name, rec.secretHash, rec.at);
                } else if (!rec.name.empty()) {
                    db.Step(Query(db, "UPDATE players SET name = ? WHERE id = ? AND name <> ?", rec.name,
                                  int64_t(player), rec.name));
                }
                db.Step(Query(db,
                              "INSERT INTO records(player_id, score, clear_num, created_at, verified) "
                              "VALUES(?,?,?,?,?)",
                              int64_t(player), int64_t(rec.score), int64_t(rec.clearNum), rec.at,
                              int64_t(rec.verified)));
                // Has to follow the record's insert directly, since the connection remembers just
                // its latest insert, a new player's included.
                recordId = db.LastId();
            },
            [&] {
                // Each index takes the record only if its bounds hold `at`: one dated just before
                // midnight but applied after the day index moved on is left out of the day and
                // still enters all time.
                for (PeriodIndex* p : {&_all, &_day, &_month}) p->Apply(recordId, player, rec.score, rec.at);
            });
        return player;
    }

    void InsertReport(uint32_t id, const std::string& text, int64_t at) override {
        Write(
            [&](Db& db) {
                db.Step(Query(db, "INSERT INTO reports(player_id, body, created_at) VALUES(?,?,?)",
                              int64_t(id), text, at));
            },
            {});
    }

    RankToday TodayRank(uint32_t id, int64_t now) override {
        // Held until the return, so the count, rank and total come from one state of the index.
        std::shared_lock lock = Current(now);
        RankToday r;
        r.todayMyDataCnt = _day.ranks.RecordsOf(id);
        r.myRank = _day.ranks.RankOf(id);
        r.total = uint32_t(_day.ranks.Size());
        return r;
    }

    RankDisplayInfo RankList(uint32_t id, Wire::PeriodCode period, int64_t now) override {
        std::vector<RankIndex::Entry> top;
        RankDisplayInfo info;
        {
            // Released before the names are read, so those queries hold up no index update. A name
            // may therefore be newer than the ranking beside it.
            std::shared_lock lock = Current(now);
            // A period code other than Today or Month gets the all-time index.
            const RankIndex& index = period == Wire::PeriodCode::Today   ? _day.ranks
                                     : period == Wire::PeriodCode::Month ? _month.ranks
                                                                         : _all.ranks;
            info.myRank = index.RankOf(id);
            top = index.Top(RANK_LIST_MAX);
        }
        Reader r(*this);
        for (const auto& e : top) {
            sqlite3_stmt* s = Query(*r, "SELECT name FROM players WHERE id = ?", int64_t(e.player));
            RankDisplayList row;
            if (r->Step(s)) row.user_name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            row.score = e.score;
            info.rankList.push_back(std::move(row));
        }
        return info;
    }

    uint64_t CountRecords() override {
        // Counted in the table, so it can briefly run ahead of Census, whose figures follow after
        // the commit.
        Reader r(*this);
        sqlite3_stmt* s = Query(*r, "SELECT count(*) FROM records");
        r->Step(s);
        return uint64_t(sqlite3_column_int64(s, 0));
    }

    bool RanksInMemory() const override { return true; }

    StoreCensus Census(int64_t now) override {
        std::shared_lock lock = Current(now);
        auto of = [](const PeriodIndex& p) { return PeriodCensus{p.ranks.Size(), p.records}; };
        return {of(_day), of(_month), of(_all)};
    }

private:
    // Lives on the stack of the thread blocked in Write, and the queue holds bare pointers to it.
    // Once `done` is set that thread may return, so the job must not be touched afterwards.
    struct Job {
        std::function<void(Db&)> run;   // inside the shared transaction
        std::function<void()> applied;  // after the commit, under the index lock
        std::promise<void> done;
    };

    // A read connection from the pool, returned on destruction.
    class Reader {
    public:
        explicit Reader(SqliteStore& s) : _s(s) {
            std::lock_guard lock(s._readersMutex);
            // A connection is opened only when none is free, and none is dropped before the store
            // closes, so the pool grows to the largest number of readers in use at once.
            if (!s._readers.empty()) {
                _db = std::move(s._readers.back());
                s._readers.pop_back();
            }
            if (!_db) _db = std::make_unique<Db>(s._path);
        }
        ~Reader() {
            _db->ResetAll();
            std::lock_guard lock(_s._readersMutex);
            _s._readers.push_back(std::move(_db));
        }
        Db& operator*() { return *_db; }
        Db* operator->() { return _db.get(); }

    private:
        SqliteStore& _s;
        std::unique_ptr<Db> _db;
    };

    static uint32_t InsertPlayer(Db& db, const std::string& name, const SecretHash& hash, int64_t at) {
        db.Step(
            Query(db, "INSERT INTO players(name, secret_hash, created_at) VALUES(?,?,?)", name, hash, at));
        int64_t id = db.LastId();
        // Ids have to fit 32 bits, and 0 stands for a new player in InsertRecord: 4294967296 would
        // be cut to 0. The throw makes CommitBatch undo the insert.
        if (id <= 0 || id > int64_t(UINT32_MAX)) throw StoreError("player ids exhausted");
        return uint32_t(id);
    }

    void Write(std::function<void(Db&)> run, std::function<void()> applied) {
        Job job{std::move(run), std::move(applied), {}};
        std::future<void> done = job.done.get_future();
        {
            std::lock_guard lock(_queueMutex);
            // Tested under the mutex that guards the flag: a job queued after the writer had found
            // the queue empty and ended would leave its caller waiting forever.
            if (_stopping) throw StoreError("store is closing");
            _queue.push_back(&job);
        }
        _queueReady.notify_one();
        done.get();  // rethrows the job's or the commit's error
    }

    void WriterLoop() {
        for (;;) {
            std::vector<Job*> batch;
            {
                std::unique_lock lock(_queueMutex);
                _queueReady.wait(lock, [&] { return _stopping || !_queue.empty(); });
                // Past the wait, an empty queue means the store is stopping.
                if (_queue.empty()) return;
                // Whatever gathered during the last commit goes together, up to the limit: 1300
                // waiting jobs make batches of 512, 512 and 276.
                while (!_queue.empty() && batch.size() < 512) {
                    batch.push_back(_queue.front());
                    _queue.pop_front();
                }
            }
            CommitBatch(batch);
        }
    }

    // One transaction for the whole batch; each job in a savepoint, so one
    // failing job fails alone. Nobody is answered before the commit.
    void CommitBatch(const std::vector<Job*>& batch) {
        std::vector<std::exception_ptr> errors(batch.size());
        try {
            // IMMEDIATE takes the write lock now, so waiting for it, or failing to get it, happens
            // before a job has run.
            _writer.Exec("BEGIN IMMEDIATE");
            for (size_t i = 0; i < batch.size(); ++i) {
                _writer.Exec("SAVEPOINT job");
                try {
                    batch[i]->run(_writer);
                    _writer.Exec("RELEASE job");
                } catch (...) {
                    errors[i] = std::current_exception();
                    // ROLLBACK TO undoes the job but leaves the savepoint in place; RELEASE then
                    // removes it. If either throws, the outer handler fails the whole batch.
                    _writer.Exec("ROLLBACK TO job");
                    _writer.Exec("RELEASE job");
                }
            }
            _writer.Exec("COMMIT");
        } catch (const std::exception& e) {
            // ROLLBACK fails when no transaction is open, as after a failed BEGIN. That error is
            // dropped so the callers get the first one.
            try {
                _writer.Exec("ROLLBACK");
            } catch (...) {
            }
            for (Job* job : batch) job->done.set_exception(std::make_exception_ptr(StoreError(e.what())));
            return;
        }
        {
            // Jobs are applied in the order they ran, which gives Apply its rising ids. Failed
            // ones are skipped, as their rows were rolled back.
            std::unique_lock lock(_indexMutex);
            for (size_t i = 0; i < batch.size(); ++i)
                if (!errors[i] && batch[i]->applied) batch[i]->applied();
        }
        // Answered after the indexes are updated, so a caller asking for a rank next finds its
        // record counted in the periods that hold it.
        for (size_t i = 0; i < batch.size(); ++i) {
            if (errors[i])
                batch[i]->done.set_exception(errors[i]);
            else
                batch[i]->done.set_value();
        }
    }

    // The index lock, shared, with the day and month indexes moved to the
    // periods of `now` first when they belong to other ones.
    std::shared_lock<std::shared_mutex> Current(int64_t now) {
        Periods p = PeriodsAt(now);
        {
            std::shared_lock lock(_indexMutex);
            if (_day.bounds.key == p.day.key && _month.bounds.key == p.month.key) return lock;
        }
        {
            // A shared lock cannot be upgraded, so it was let go first. Questions and the writer's
            // index updates wait here until the refill is done.
            std::unique_lock lock(_indexMutex);
            Reader r(*this);
            std::vector<PeriodIndex*> moved;
            // Compared again, since another thread may have moved the indexes between the two
            // locks. The new bounds are set before Rebuild, which reads them.
            if (_day.bounds.key != p.day.key) {
                _day.bounds = p.day;
                moved.push_back(&_day);
            }
            if (_month.bounds.key != p.month.key) {
                _month.bounds = p.month;
                moved.push_back(&_month);
            }
            if (!moved.empty()) Rebuild(*r, moved);
        }
        return std::shared_lock(_indexMutex);
    }

    // Refills the indexes from the records of their bounds, in one read
    // snapshot and one pass (over all records when all time is among them).
    static void Rebuild(Db& db, const std::vector<PeriodIndex*>& indexes) {
        // One query spans the earliest start to the latest end, and Contains then sorts each row
        // into its indexes. For a day and its month that is the month's records; for the day
        // alone, just the day's.
        int64_t start = INT64_MAX, end = INT64_MIN;
        for (PeriodIndex* index : indexes) {
            index->ranks.Clear();
            index->ranks.BeginBulk();
            index->appliedUpTo = 0;
            index->records = 0;
            start = std::min(start, index->bounds.start);
            end = std::max(end, index->bounds.end);
        }
        db.Exec("BEGIN");
        try {
            // An empty table gives 0, below the first record's id, so Apply will accept that
            // record.
            sqlite3_stmt* s = Query(db, "SELECT coalesce(max(id), 0) FROM records");
            db.Step(s);
            int64_t upTo = sqlite3_column_int64(s, 0);
            s = Query(db,
                      "SELECT id, player_id, score, created_at FROM records WHERE created_at >= ? AND "
                      "created_at < ? AND id <= ?",
                      start, end, upTo);
            while (db.Step(s)) {
                int64_t id = sqlite3_column_int64(s, 0), at = sqlite3_column_int64(s, 3);
                uint32_t player = uint32_t(sqlite3_column_int64(s, 1)),
                         score = uint32_t(sqlite3_column_int64(s, 2));
                for (PeriodIndex* index : indexes)
                    if (index->bounds.Contains(at)) {
                        index->ranks.Offer(player, score, id);
                        ++index->records;
                    }
            }
            db.Exec("COMMIT");
            // The highest id in the snapshot, whether or not its record lies in the period.
            // Records committed later have higher ids and come in through Apply.
            for (PeriodIndex* index : indexes) index->appliedUpTo = upTo;
        } catch (...) {
            db.Exec("ROLLBACK");
            // Matches the BeginBulk above when the read fails, too.
            for (PeriodIndex* index : indexes) index->ranks.EndBulk();
            throw;
        }
        std::vector<std::thread> sorts;
        // Each thread works on an index of its own, and all are joined before the caller goes on
        // to use the ranks.
        for (PeriodIndex* index : indexes) sorts.emplace_back([index] { index->ranks.EndBulk(); });
        for (auto& t : sorts) t.join();
    }

    // Declared first, so it is taken before the database is opened and released after the
    // connections are closed.
    ProcessLock _lock;
    const std::string _path;
    Db _writer;  // used by the writer thread only (and the constructor before it starts)

    // Guards the pool only; a connection taken out belongs to its Reader and is used without this
    // lock.
    std::mutex _readersMutex;
    std::vector<std::unique_ptr<Db>> _readers;

    // Guards the three indexes and their bounds: shared for questions, exclusive for the writer's
    // updates and for moving to a new period.
    std::shared_mutex _indexMutex;
    PeriodIndex _all, _day, _month;

    // Guards _queue and _stopping.
    std::mutex _queueMutex;
    std::condition_variable _queueReady;
    std::deque<Job*> _queue;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace

std::unique_ptr<RankStore> OpenSqliteStore(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name has no parent to create. An error is left for opening the lock file, which
    // throws with the path when the directory is missing.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return std::make_unique<SqliteStore>(path);
}
