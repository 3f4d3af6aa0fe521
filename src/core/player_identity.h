#pragma once
// The player's identity on the ranking server: the id the server handed out
// and the secret that came with it. They live together in CommonDataMng and
// together in the store ("save_user_id", "save_user_secret"), and every
// change of them is one store transaction, so two copies of the game on one
// data directory agree on one identity and no id is ever sent with a secret
// that did not come with it.

#include <cstdint>
#include <string>

namespace PlayerIdentity {

// The id requests name: the one held, or, while none is held, the identity
// another copy has stored since this one loaded (it is adopted). 0: none.
uint32_t Held();
// Takes the id the server handed out with `secret`, unless the store already
// holds an identity: then that one is adopted instead, and both copies go on
// as one player. Memory follows the store.
void Adopt(uint32_t id, const std::string& secret);
// The server no longer honours `id` (its store was replaced, the id names
// someone else now): forgets it in memory and in the store where they still
// hold it, then adopts what another copy may have stored instead.
void Drop(uint32_t id);
// Delete data: the id and the secret are forgotten in memory; the store
// holds nothing by then. The next scored round registers anew.
void Forget();

}  // namespace PlayerIdentity
