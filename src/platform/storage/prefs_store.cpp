#include "platform/storage/prefs_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/scene/log.h"

namespace fs = std::filesystem;

namespace {

enum class OpenResult { Ok, Damaged, Busy, Unusable };

bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusyCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Held while a copy opens the store. Two copies starting at once would
// otherwise race to create the file and switch it to WAL, and in the old
// journal mode a writer can starve for seconds or fail outright. Bounded: a
// copy stuck holding it delays the next one, never blocks it.
class DirLock {
public:
    explicit DirLock(const std::string& dir) : _fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (_fd < 0) return;
        for (int waited = 0; flock(_fd, LOCK_EX | LOCK_NB) != 0; waited += 10) {
            if (waited >= 2 * PrefsStore::BUSY_TIMEOUT_MS) {
                ::close(_fd);
                _fd = -1;
                return;
            }
            usleep(10'000);
        }
    }
    ~DirLock() {
        if (_fd >= 0) ::close(_fd);  // closing releases the lock
    }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;

private:
    int _fd;
};

// The store's file system: the platform's own, with a limit on the bytes
// written after which writes fail as on a full disk, so tests can starve the
// real thing.
namespace disk {

constexpr const char* VFS_NAME = "orchard";
std::atomic<int64_t> gFreeSpace{PrefsStore::UNLIMITED};
sqlite3_vfs* gBase = nullptr;
sqlite3_vfs gVfs;

// The platform hands out a few kinds of file; each gets a copy of its methods
// with our write in front.
struct Methods {
    const sqlite3_io_methods* base;
    sqlite3_io_methods mine;
};
// Never destroyed: a store still open at exit closes its files through these
// tables, whichever static goes first.
std::mutex& gMethodsMutex = *new std::mutex;
std::vector<std::unique_ptr<Methods>>& gMethods = *new std::vector<std::unique_ptr<Methods>>;

const sqlite3_io_methods* BaseOf(const sqlite3_io_methods* mine) {
    std::lock_guard lock(gMethodsMutex);
    for (const auto& m : gMethods)
        if (&m->mine == mine) return m->base;
    return nullptr;
}

int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
    for (int64_t left = gFreeSpace.load(); left != PrefsStore::UNLIMITED;)
        if (left < n) {
            return SQLITE_FULL;
        } else if (gFreeSpace.compare_exchange_weak(left, left - n)) {
            break;
        }
    return BaseOf(f->pMethods)->xWrite(f, data, n, offset);
}

const sqlite3_io_methods* Wrap(const sqlite3_io_methods* base) {
    std::lock_guard lock(gMethodsMutex);
    for (const auto& m : gMethods)
        if (m->base == base) return &m->mine;
    auto m = std::make_unique<Methods>(Methods{base, *base});
    m->mine.xWrite = &Write;
    gMethods.push_back(std::move(m));
    return &gMethods.back()->mine;
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    int rc = gBase->xOpen(gBase, name, f, flags, outFlags);
    if (f->pMethods) f->pMethods = Wrap(f->pMethods);
    return rc;
}

const char* Vfs() {
    static const bool registered = [] {
        gBase = sqlite3_vfs_find(nullptr);
        if (!gBase) return false;
        gVfs = *gBase;
        gVfs.zName = VFS_NAME;
        gVfs.pNext = nullptr;
        gVfs.xOpen = &Open;
        return sqlite3_vfs_register(&gVfs, 0) == SQLITE_OK;
    }();
    return registered ? VFS_NAME : nullptr;
}

}  // namespace disk

// Every store we write starts with SQLite's header; a file at the store's path
// without it (an empty one included) was not written by us, and SQLite would
// silently take it for a new database.
bool HasDatabaseHeader(const std::string& file, std::string& why) {
    static constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero: 16 bytes
    char head[sizeof kMagic] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, sizeof head);
    if (in.gcount() == std::streamsize(sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0)
        return true;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    why = "not a database: " +
          (ec ? std::string("unreadable") : std::to_string(size) + (size == 1 ? " byte" : " bytes"));
    return false;
}

std::string LocalStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// A statement prepared once and reset after every use.
class Stmt {
public:
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { Finalize(); }

    int Prepare(sqlite3* db, const char* sql) {
        Finalize();
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_stmt, nullptr);
    }
    void Finalize() {
        if (_stmt) sqlite3_finalize(_stmt);
        _stmt = nullptr;
    }
    sqlite3_stmt* Use() {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
        return _stmt;
    }
    explicit operator bool() const { return _stmt != nullptr; }

private:
    sqlite3_stmt* _stmt = nullptr;
};

void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* s, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(s, col))) : std::string();
}

}  // namespace

struct PrefsStore::Impl {
    sqlite3* db = nullptr;
    std::chrono::steady_clock::time_point busySince;
    std::string path;  // empty in memory
    Stmt set, get, has, deleteAll, keys;
    std::string lastError;
    bool fallback = false;  // Open fell back to memory
    int transactionDepth = 0;
    bool transactionFailed = false;
    int transactionRc = SQLITE_OK;  // of the write or commit that failed it

    ~Impl() { Close(); }

    // SQLite's own timeout sleeps ever longer between tries, so a copy that
    // waits while another writes in a burst can starve for seconds; short,
    // jittered naps get it in as soon as the lock is free.
    static int WaitWhileBusy(void* self, int attempt) {
        auto* impl = static_cast<Impl*>(self);
        auto now = std::chrono::steady_clock::now();
        if (attempt == 0) impl->busySince = now;
        if (now - impl->busySince > std::chrono::milliseconds(BUSY_TIMEOUT_MS)) return 0;
        usleep(useconds_t(200 + (attempt * 7919) % 800));
        return 1;
    }

    void Close() {
        set.Finalize();
        get.Finalize();
        has.Finalize();
        deleteAll.Finalize();
        keys.Finalize();
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    bool Fail(int rc, OpenResult& kind) {
        lastError = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        kind = IsDamageCode(rc) ? OpenResult::Damaged
               : IsBusyCode(rc) ? OpenResult::Busy
                                : OpenResult::Unusable;
        return false;
    }

    // One statement whose rows are ignored; the first row's first column is
    // returned in `first` when asked.
    int Exec(const char* sql, std::string* first = nullptr) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) return rc;
        bool gotFirst = false;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            if (first && !gotFirst) {
                *first = ColumnText(s, 0);
                gotFirst = true;
            }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    OpenResult Connect(const std::string& file) {
        Close();
        OpenResult kind = OpenResult::Ok;
        bool onDisk = file != ":memory:";
        std::error_code ec;
        bool existed = onDisk && fs::exists(file, ec);
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 onDisk ? disk::Vfs() : nullptr);
        if (rc != SQLITE_OK) {
            Fail(rc, kind);
            Close();
            return kind;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_handler(db, &Impl::WaitWhileBusy, this);
        if (sqlite3_db_readonly(db, "main") == 1) {
            lastError = "opened read-only";
            Close();
            return OpenResult::Unusable;
        }
        // Checks first and changes after, so that a file we are going to move
        // aside reaches its new name exactly as we found it.
        std::string check;
        if (onDisk && (rc = Exec("PRAGMA quick_check", &check)) != SQLITE_OK) {
            Fail(rc, kind);
            Close();
            return kind;
        }
        if (onDisk && check != "ok") {
            lastError = "quick_check: " + check;
            Close();
            return OpenResult::Damaged;
        }
        // Our first opening creates the table in the file's first write, so a
        // database found without it is someone else's.
        std::string ours, objects;
        if (onDisk && existed &&
            ((rc = Exec("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'",
                        &ours)) != SQLITE_OK ||
             (rc = Exec("SELECT count(*) FROM sqlite_master", &objects)) != SQLITE_OK)) {
            Fail(rc, kind);
            Close();
            return kind;
        }
        if (onDisk && existed && ours == "0") {
            lastError = "a database without the prefs table (" + objects + " other objects)";
            Close();
            return OpenResult::Damaged;
        }
        rc = Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        if (rc == SQLITE_OK) rc = set.Prepare(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)");
        if (rc == SQLITE_OK) rc = get.Prepare(db, "SELECT value FROM prefs WHERE key = ?1");
        if (rc == SQLITE_OK) rc = has.Prepare(db, "SELECT 1 FROM prefs WHERE key = ?1");
        if (rc == SQLITE_OK) rc = deleteAll.Prepare(db, "DELETE FROM prefs");
        if (rc == SQLITE_OK) rc = keys.Prepare(db, "SELECT key FROM prefs ORDER BY key");
        if (rc != SQLITE_OK) {
            Fail(rc, kind);
            // A database whose prefs table has another shape is as useless to
            // us as a damaged one.
            if ((rc & 0xff) == SQLITE_ERROR) kind = OpenResult::Damaged;
            Close();
            return kind;
        }
        // WAL keeps a reader from blocking the writer of a second copy; FULL
        // syncs the WAL at every commit, so a power cut loses nothing. The
        // mode is kept in the file: only its first opening switches it.
        std::string mode;
        if (onDisk && ((rc = Exec("PRAGMA journal_mode", &mode)) != SQLITE_OK ||
                       (mode != "wal" && (rc = Exec("PRAGMA journal_mode=WAL")) != SQLITE_OK) ||
                       (rc = Exec("PRAGMA synchronous=FULL")) != SQLITE_OK)) {
            Fail(rc, kind);
            Close();
            return kind;
        }
        return OpenResult::Ok;
    }

    // Renames the file (and its WAL, which belongs to it) out of the way.
    bool MoveAside(const std::string& file, std::string& movedTo) {
        std::string base = file + ".corrupt-" + LocalStamp();
        movedTo = base;
        std::error_code ec;
        for (int n = 1; fs::exists(movedTo, ec); ++n) movedTo = base + "-" + std::to_string(n);
        fs::rename(file, movedTo, ec);
        if (ec) {
            lastError = ec.message();
            return false;
        }
        // A journal left beside an empty file would be deleted by the next
        // opening, and it may hold the only copy of the last writes.
        for (const char* companion : {"-wal", "-journal"})
            if (fs::exists(file + companion, ec)) fs::rename(file + companion, movedTo + companion, ec);
        fs::remove(file + "-shm", ec);
        return true;
    }

    // Whatever a store we cannot write still lets us read.
    std::vector<std::pair<std::string, std::string>> Salvage(const std::string& file) {
        std::vector<std::pair<std::string, std::string>> rows;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return rows;
        for (const char* flags : {"", "?immutable=1"}) {
            sqlite3* ro = nullptr;
            std::string uri = "file:" + file + flags;
            if (sqlite3_open_v2(uri.c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                SQLITE_OK) {
                sqlite3_stmt* s = nullptr;
                if (sqlite3_prepare_v2(ro, "SELECT key, value FROM prefs", -1, &s, nullptr) == SQLITE_OK) {
                    while (sqlite3_step(s) == SQLITE_ROW)
                        rows.emplace_back(ColumnText(s, 0), ColumnText(s, 1));
                    sqlite3_finalize(s);
                }
            }
            sqlite3_close_v2(ro);
            if (!rows.empty()) break;
        }
        return rows;
    }

    void ConnectMemory() {
        path.clear();
        if (Connect(":memory:") != OpenResult::Ok)
            Debug::LogError("PrefsStore: no in-memory store: " + lastError);
    }

    // A copy that is busy with the file (recovering its WAL, say) is waited
    // for, up to a bound, rather than taken for a broken disk.
    OpenResult ConnectPatiently(const std::string& file) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * BUSY_TIMEOUT_MS);
        OpenResult r;
        while ((r = Connect(file)) == OpenResult::Busy && std::chrono::steady_clock::now() < deadline)
            usleep(20'000);
        return r;
    }

    bool OpenDir(const std::string& dir) {
        std::string file = (fs::path(dir) / FILE_NAME).string();
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) lastError = ec.message();
        std::optional<DirLock> lock;
        if (!ec) lock.emplace(dir);
        std::string notOurs;
        OpenResult r = ec ? OpenResult::Unusable
                       : fs::is_regular_file(file, ec) && !HasDatabaseHeader(file, notOurs)
                           ? OpenResult::Damaged
                           : ConnectPatiently(file);
        if (!notOurs.empty()) lastError = notOurs;
        if (r == OpenResult::Damaged) {
            std::string reason = lastError, movedTo;
            if (MoveAside(file, movedTo)) {
                Debug::Log("PrefsStore: " + file + " is damaged or not a preferences store (" + reason +
                           "); moved it to " + movedTo + " and started an empty store");
                r = ConnectPatiently(file);
            } else {
                r = OpenResult::Unusable;
                lastError = reason + "; could not move it aside: " + lastError;
            }
        }
        if (r == OpenResult::Ok) {
            path = file;
            fallback = false;
            return true;
        }
        std::string reason = lastError;
        auto rows = Salvage(file);
        ConnectMemory();
        fallback = true;
        for (const auto& [k, v] : rows) Write(k, v);
        Debug::Log("PrefsStore: cannot write " + file + " (" + reason + "); keeping preferences in memory (" +
                   std::to_string(rows.size()) + " read from disk)");
        return false;
    }

    // Runs one write; a store found damaged mid-run is replaced and the write
    // retried once, so the value the game just saved is not lost. Inside a
    // transaction a failed write fails the whole transaction instead.
    template <class Bind>
    bool Run(Stmt& stmt, const char* what, Bind bind) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!stmt) break;
            sqlite3_stmt* s = stmt.Use();
            bind(s);
            int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc == SQLITE_DONE) return true;
            std::string msg = sqlite3_errmsg(db);
            if (!IsDamageCode(rc) || path.empty() || attempt > 0 || transactionDepth > 0) {
                Debug::LogError(std::string("PrefsStore: ") + what + " failed: " + msg);
                if (transactionDepth > 0) {
                    transactionFailed = true;
                    transactionRc = rc;
                }
                return false;
            }
            Replace(msg);
        }
        return false;
    }

    // The store went bad under us: moved aside, an empty one in its place.
    void Replace(const std::string& msg) {
        lastError = msg;
        std::string dir = fs::path(path).parent_path().string();
        std::string file = path;
        Close();
        std::string movedTo;
        if (MoveAside(file, movedTo))
            Debug::Log("PrefsStore: " + file + " went bad (" + msg + "); moved it to " + movedTo +
                       " and started an empty store");
        OpenDir(dir);
    }

    bool Write(std::string_view key, std::string_view value) {
        return Run(set, "write", [&](sqlite3_stmt* s) {
            BindText(s, 1, key);
            BindText(s, 2, value);
        });
    }

    bool Transaction(const std::function<bool()>& body) {
        if (transactionDepth > 0) {
            ++transactionDepth;
            bool ok = body();
            --transactionDepth;
            if (!ok) transactionFailed = true;
            return ok && !transactionFailed;
        }
        // As a single write does, a store found damaged is replaced and the
        // whole transaction run once more on the empty one.
        for (int attempt = 0; attempt < 2 && db; ++attempt) {
            bool canReplace = attempt == 0 && !path.empty();
            // IMMEDIATE takes the write lock at once: a copy that read first
            // and locked later could find its reads stale.
            if (int rc = Exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) {
                std::string msg = sqlite3_errmsg(db);
                if (IsDamageCode(rc) && canReplace) {
                    Replace(msg);
                    continue;
                }
                Debug::LogError("PrefsStore: transaction could not start: " + msg);
                return false;
            }
            transactionDepth = 1;
            transactionFailed = false;
            transactionRc = SQLITE_OK;
            bool ok = body() && !transactionFailed;
            transactionDepth = 0;
            if (ok) {
                int rc = Exec("COMMIT");
                if (rc == SQLITE_OK) return true;
                transactionRc = rc;
                Debug::LogError(std::string("PrefsStore: commit failed: ") + sqlite3_errmsg(db));
            }
            std::string msg = sqlite3_errmsg(db);
            // A failed commit may already have rolled back.
            if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
            if (!IsDamageCode(transactionRc) || !canReplace) return false;
            Replace(msg);
        }
        return false;
    }
};

PrefsStore::PrefsStore() : _impl(std::make_unique<Impl>()) {
    _impl->ConnectMemory();
}
PrefsStore::~PrefsStore() = default;

bool PrefsStore::Open(const std::string& dir) {
    return _impl->OpenDir(dir);
}
void PrefsStore::OpenInMemory() {
    _impl->ConnectMemory();
    _impl->fallback = false;
}

bool PrefsStore::SetString(std::string_view key, std::string_view value) {
    return _impl->Write(key, value);
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    if (!_impl->get) return std::string(defaultValue);
    sqlite3_stmt* s = _impl->get.Use();
    BindText(s, 1, key);
    int rc = sqlite3_step(s);
    std::string out = rc == SQLITE_ROW ? ColumnText(s, 0) : std::string(defaultValue);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Debug::LogError("PrefsStore: read of " + std::string(key) + " failed: " + sqlite3_errmsg(_impl->db));
    sqlite3_reset(s);
    return out;
}

bool PrefsStore::HasKey(std::string_view key) const {
    if (!_impl->has) return false;
    sqlite3_stmt* s = _impl->has.Use();
    BindText(s, 1, key);
    bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    return found;
}

bool PrefsStore::DeleteAll() {
    return _impl->Run(_impl->deleteAll, "delete-all", [](sqlite3_stmt*) {});
}

bool PrefsStore::Transaction(const std::function<bool()>& body) {
    return _impl->Transaction(body);
}
bool PrefsStore::InTransaction() const {
    return _impl->transactionDepth > 0;
}

void PrefsStore::SimulateFreeSpace(int64_t bytes) {
    disk::gFreeSpace = bytes < 0 ? UNLIMITED : bytes;
}

std::vector<std::string> PrefsStore::Keys() const {
    std::vector<std::string> out;
    if (!_impl->keys) return out;
    sqlite3_stmt* s = _impl->keys.Use();
    while (sqlite3_step(s) == SQLITE_ROW) out.push_back(ColumnText(s, 0));
    sqlite3_reset(s);
    return out;
}

bool PrefsStore::IsPersistent() const {
    return !_impl->path.empty();
}
bool PrefsStore::IsFallback() const {
    return _impl->fallback;
}
const std::string& PrefsStore::Path() const {
    return _impl->path;
}

std::string PrefsStore::DurabilityMode() const {
    if (!_impl->db) return "none";
    std::string mode, sync;
    _impl->Exec("PRAGMA journal_mode", &mode);
    _impl->Exec("PRAGMA synchronous", &sync);
    static const char* const kSync[] = {"off", "normal", "full", "extra"};
    int level = sync.empty() ? -1 : std::atoi(sync.c_str());
    return mode + "/" + (level >= 0 && level <= 3 ? kSync[level] : sync);
}

namespace {
PrefsStore* gCurrent = nullptr;
}

PrefsStore& PrefsStore::Current() {
    if (gCurrent) return *gCurrent;
    static PrefsStore memoryStore;
    return memoryStore;
}

void PrefsStore::SetCurrent(PrefsStore* store) {
    gCurrent = store;
}

std::string DefaultDataDir() {
    // Relative XDG paths are to be ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return (fs::path(xdg) / "orchard").string();
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
    }
    if (!home) return (fs::current_path() / "orchard-data").string();
    return (fs::path(home) / ".local" / "share" / "orchard").string();
}
