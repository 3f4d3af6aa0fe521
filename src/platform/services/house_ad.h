#pragma once
// House ads: the game's own features advertised by the simulated network
// ("Try the daily ranking", "Unlock every avatar"), drawn with the platform
// UI. Texts are localisation keys of the default table.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/scene.h"

class RectTransform;

namespace HouseAd {

inline constexpr std::string_view KEY_BADGE = "AdBadge";
inline constexpr std::string_view KEY_DAILY_RANKING = "AdHouseDailyRanking";
inline constexpr std::string_view KEY_UNLOCK_AVATARS = "AdHouseUnlockAvatars";
inline constexpr std::string_view KEY_REWARD_IN = "AdRewardIn";
inline constexpr std::string_view KEY_REWARD_EARNED = "AdRewardEarned";
inline constexpr int VARIANT_COUNT = 2;

enum class Layout { Strip, Card, Panel };  // banner, full screen, the small looping panel

// A UI object under `parent` anchored between `anchorMin` and `anchorMax`,
// at `pos` with `size` in reference units; the ad views lay themselves out
// with it too.
RectTransform* Node(GameObject& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 pos, Vector2 size);

// Fills `parent` (which has a RectTransform) with house ad `variant`
// (any integer; taken modulo VARIANT_COUNT): fruit pictures that bob, the
// message and an "Ad" badge.
void Build(GameObject& parent, int variant, Layout layout);

}  // namespace HouseAd

// Bobs the pictures built by HouseAd::Build on the real-time clock (ads go on
// while the game is paused).
class HouseAdMotion : public Component {
public:
    void Update() override;

private:
    std::vector<float> _rest;  // each picture's resting height
};

// A short house ad on a loop for a small panel: the two messages take turns.
class HouseAdReel : public Component {
public:
    float secondsPerAd = 3;  // real seconds each message stays

    void OnCreate() override;
    void Update() override;
    int variant() const { return _variant; }

private:
    void Rebuild();
    int _variant = 0;
    double _shownAt = 0;
};
