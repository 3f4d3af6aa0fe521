#pragma once
// The embedded backend: one SQLite file (WAL, synchronous FULL) and the rank
// indexes in memory, rebuilt from the records at start and when a period
// rolls over. One writer thread commits every pending write in a single
// transaction and answers each only after that commit.

#include <memory>
#include <string>

#include "rank_store.h"

std::unique_ptr<RankStore> OpenSqliteStore(const std::string& path);
