#pragma once
// The game around a round: the home screen, the dialogs, the advertisements,
// the ranking client, the kept replays and the vibrator, each reached
// through its manager while that one is alive.

// Makes it the round's host (RoundHost::Set); the game's scenes call it first.
void UseGameRoundHost();
