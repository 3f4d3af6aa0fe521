#pragma once
// The scaled-out backend: PostgreSQL keeps players, records, reports and each
// player's best per period (the truth); Redis keeps one sorted set per period
// with each player's best, so any number of stateless server processes share
// one ranking. Redis keys start with "orchard:<prefix>:", the prefix by
// default the PostgreSQL cluster's system identifier and the database's name,
// so deployments sharing a Redis never meet. When Redis comes back empty, one
// process refills it in the background and ranks are counted in PostgreSQL
// meanwhile; records Redis has not taken (a crash between the commit and the
// offer) stay in an outbox that every process sweeps.

#include <memory>
#include <string>

#include "rank_store.h"

// An empty redisPrefix derives one from the database.
std::unique_ptr<RankStore> OpenPgRedisStore(const std::string& postgresUrl, const std::string& redisUrl,
                                            const std::string& redisPrefix);
