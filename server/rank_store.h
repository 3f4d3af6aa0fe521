#pragma once
// Where players, records and reports live and how ranks are counted. Two
// backends: SQLite with in-memory indexes (one process), and PostgreSQL with
// Redis sorted sets (any number of processes).
//
// Ranking rules, the same in both: a player's standing in a period is the
// best score of their records in it; rank = 1 + the number of players with a
// strictly higher best (ties share a rank); the list orders ties by who
// reached that score first. Every call may throw StoreError (the store is
// unreachable or full); a write that returned has been made durable.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "periods.h"
#include "protocol/wire.h"

using SecretHash = std::array<uint8_t, 32>;

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr size_t RANK_LIST_MAX = 50;

// Players ranked and records stored in one period.
struct PeriodCensus {
    uint64_t players = 0;
    uint64_t records = 0;
};
struct StoreCensus {
    PeriodCensus today, month, allTime;
};

struct NewRecord {
    uint32_t playerId = 0;  // 0: a new player, named `name`, with `secretHash`
    std::string name;       // a non-empty name renames an existing player
    SecretHash secretHash{};
    uint32_t score = 0;
    uint32_t clearNum = 0;
    int64_t at = 0;         // Unix ms
    bool verified = false;  // its replay reproduced the score
};

// The Redis ranking as this process last saw it (PostgreSQL + Redis only):
// while it is not complete, ranks are counted in PostgreSQL.
struct RefillState {
    bool complete = true;  // Redis holds every player's best
    bool running = false;  // this process is refilling it
    uint64_t offered = 0;  // bests offered by the running or last refill
    int64_t lastMs = -1;   // how long the last finished refill took
};

class RankStore {
public:
    virtual ~RankStore() = default;

    // The stored secret hash of a player, nullopt when there is no such id.
    virtual std::optional<SecretHash> FindPlayer(uint32_t id) = 0;
    virtual uint32_t CreatePlayer(const std::string& name, const SecretHash& secretHash, int64_t at) = 0;
    virtual void RenamePlayer(uint32_t id, const std::string& name) = 0;
    // The player's id (the new one for playerId 0).
    virtual uint32_t InsertRecord(const NewRecord& record) = 0;
    virtual void InsertReport(uint32_t id, const std::string& text, int64_t at) = 0;

    // `now` picks the calendar periods; an unknown id ranks 0.
    virtual RankToday TodayRank(uint32_t id, int64_t now) = 0;
    virtual RankDisplayInfo RankList(uint32_t id, Wire::PeriodCode period, int64_t now) = 0;

    virtual uint64_t CountRecords() = 0;
    // The periods that `now` falls in, for the operator's metrics.
    virtual StoreCensus Census(int64_t now) = 0;
    // How far a refill of the ranking sets has come (complete where there is none).
    virtual RefillState Refill() const { return {}; }
    // True when TodayRank and RankList answer from this process's memory
    // (and the file cache), never waiting on another server or a commit.
    virtual bool RanksInMemory() const { return false; }
};

// "sqlite:PATH" or "postgresql://..." (then redisUrl is required; an empty
// redisPrefix is derived from the database).
std::unique_ptr<RankStore> OpenStore(const std::string& db, const std::string& redisUrl,
                                     const std::string& redisPrefix = "");
