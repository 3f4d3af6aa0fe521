#include "pg_redis_store.h"

std::unique_ptr<RankStore> OpenPgRedisStore(const std::string&, const std::string&) {
    throw StoreError("PostgreSQL is not built yet");
}
