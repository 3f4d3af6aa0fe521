/*
 * Chooses the storage backend by the prefix of db; the Redis arguments matter only without
 * "sqlite:".
 */
#include "pg_redis_store.h"
#include "rank_store.h"
#include "sqlite_store.h"

std::unique_ptr<RankStore> OpenStore(const std::string& db, const std::string& redisUrl,
                                     const std::string& redisPrefix) {
    // The prefix is seven characters long: "sqlite:/a.db" opens "/a.db".
    if (db.rfind("sqlite:", 0) == 0) return OpenSqliteStore(db.substr(7));
    return OpenPgRedisStore(db, redisUrl, redisPrefix);
}
