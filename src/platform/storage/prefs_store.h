#pragma once
// The preferences store: a flat map of text keys to text values, kept in one
// SQLite file (`prefs.sqlite3`, table `prefs(key, value)`) in the data
// directory so that anyone can inspect it with the sqlite3 tool.
//
// Contracts:
// - Every write is on disk when the call returns (WAL, synchronous=FULL).
// - Several processes may hold the same file open; each write is one atomic
//   statement that waits up to BUSY_TIMEOUT_MS for the others, and
//   Transaction makes a read-modify-write atomic against the other copies.
// - Any file at the path that is not our store (not a database, of any length
//   down to 0 bytes; a database without our table; one that fails its check)
//   is renamed to `prefs.sqlite3.corrupt-<yyyyMMdd-HHmmss>` (with its WAL),
//   byte for byte as found, and replaced by an empty store; a place that
//   cannot be written at all gives an in-memory store seeded with whatever
//   could still be read. Both write a log line; none of these ever fails the
//   caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PrefsStore {
public:
    static constexpr std::string_view FILE_NAME = "prefs.sqlite3";
    static constexpr int BUSY_TIMEOUT_MS = 5000;

    // Starts as an empty in-memory store.
    PrefsStore();
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens (creating as needed) `dir`/prefs.sqlite3. Returns true when the
    // store is on disk, false when it fell back to memory.
    bool Open(const std::string& dir);
    void OpenInMemory();

    // False, with a log line, when the value could not be stored.
    bool SetString(std::string_view key, std::string_view value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;
    bool DeleteAll();
    std::vector<std::string> Keys() const;  // sorted

    // Runs `body` as one write transaction: another copy's writes wait until
    // it ends, so what it reads is still what is stored when its own writes
    // land. Commits when `body` returns true and every write in it worked;
    // otherwise nothing of it is stored. Returns whether it committed. A
    // Transaction inside `body` joins the outer one.
    bool Transaction(const std::function<bool()>& body);
    bool InTransaction() const;

    bool IsPersistent() const;
    // True when Open could not use its directory: what is saved lives in
    // memory and ends with the run.
    bool IsFallback() const;
    const std::string& Path() const;  // empty when in memory
    // What the connection runs with, for tests and the benchmark: "wal/full".
    std::string DurabilityMode() const;

    // The store the game reads and writes. Until SetCurrent is given one it is
    // a process-wide in-memory store, so nothing touches the disk by accident.
    static PrefsStore& Current();
    static void SetCurrent(PrefsStore* store);  // nullptr restores the in-memory one

    // Tests: the store's files take only `bytes` more bytes of writes (0: a
    // full disk), after which every write fails at the file system as on a
    // full disk; UNLIMITED lifts it. Holds for every store of the process.
    static constexpr int64_t UNLIMITED = -1;
    static void SimulateFreeSpace(int64_t bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// `$XDG_DATA_HOME/orchard`, else `~/.local/share/orchard`.
std::string DefaultDataDir();
