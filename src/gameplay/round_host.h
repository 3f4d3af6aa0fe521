#pragma once
// What a round asks of the game around it: the banner, the avatar and the
// retry of the home screen, the dialogs, today's rank, the kept replays and
// the vibrator. The game's scenes install their host (src/app); the round's
// simulation alone (the replays' verifier) has none, and a round then plays
// as one does with no menu, dialogs, advertisements, network or saved
// replays around it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/consts.h"
#include "platform/scene/task.h"

class RoundHost {
public:
    virtual ~RoundHost() = default;

    // The host of this process's game, or null.
    static RoundHost* Get();
    static void Set(RoundHost* host);

    // The banner at the top of the stage; whether loading one has failed;
    // the banner taken down at the round's end.
    virtual void ShowBanner() = 0;
    virtual bool BannerFailed() const = 0;
    virtual void SetBannerFailed(bool failed) = 0;
    virtual void DestroyBanner() = 0;

    // The avatar chosen on the home screen (null without one), and the round
    // played again from there (nothing without a home screen).
    virtual std::optional<Consts::FruitsType> Avatar() const = 0;
    virtual void Retry() = 0;

    // The round's end and the pause, as dialogs.
    virtual void ShowRoundEnd(uint32_t score, std::shared_ptr<const std::vector<uint8_t>> replay) = 0;
    virtual void ShowPause() = 0;

    // Today's rank: whether it can be asked for (online, with a player), the
    // request, and its answer (null when it failed or ranks nothing).
    virtual bool CanFetchTodayRank() const = 0;
    virtual Task FetchTodayRank() = 0;
    virtual std::optional<uint32_t> TodayRank() const = 0;

    // A finished round's replay kept under the data directory.
    virtual void KeepReplay(const std::vector<uint8_t>& file, bool newBest) = 0;
    // A buzz of `milliseconds`, when the player has vibration on.
    virtual void Vibrate(int64_t milliseconds) = 0;
};
