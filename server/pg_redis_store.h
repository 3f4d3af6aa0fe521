#pragma once
// The scaled-out backend: PostgreSQL keeps players, records and reports (the
// truth); Redis keeps one sorted set per period with each player's best, so
// any number of stateless server processes share one ranking. When Redis
// comes back empty, the first process to notice refills it from PostgreSQL.

#include <memory>
#include <string>

#include "rank_store.h"

std::unique_ptr<RankStore> OpenPgRedisStore(const std::string& postgresUrl, const std::string& redisUrl);
