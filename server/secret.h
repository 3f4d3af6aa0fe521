#pragma once
// The per-player secret that proves a request comes from the player who got
// the id: 128 random bits as 32 hex digits, handed out once; the store keeps
// only its SHA-256.

#include <string>
#include <string_view>

#include "rank_store.h"

std::string NewSecret();
SecretHash HashSecret(std::string_view secret);
bool SecretMatches(std::string_view secret, const SecretHash& stored);  // constant time
