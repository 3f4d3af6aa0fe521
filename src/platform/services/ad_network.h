#pragma once
// The simulated ad network: the SDK surface a game needs (start, request
// configuration, banner views, interstitial, rewarded and app-open ads) with
// house ads drawn by the platform UI.
//
// Threading contract (as with a phone SDK):
// - Load completions and every ad event (handlers below) arrive on the
//   network's own thread, never on the main loop. Handlers must be short and
//   must not touch the scene; move game reactions onto the main loop
//   (MainThreadDispatcher).
// - Create banner views, Show() and Destroy() may be called from any thread;
//   what is drawn changes on the main loop's next frame.
// - The network's clock is the main loop's real time, handed over each frame by
//   MainLoopTick, so a load's latency is the same on a fixed clock as on a
//   real one.
//
// Settings ("key=value", comma separated) come from the environment variable
// ORCHARD_AD_NETWORK, after the lines of the file named by ORCHARD_AD_SETTINGS:
//   fill=1             chance a load fills (0..1)
//   latency=0.5        seconds from a load to its completion
//   fail_load=KINDS    kinds whose loads fail with an error (banner+interstitial+rewarded+app_open)
//   no_ad=KINDS        kinds whose loads complete with neither an ad nor an error
//   fail_show=KINDS    kinds whose Show() fails
//   countdown=3        seconds before an interstitial or app-open ad can be closed
//   reward_countdown=5 seconds a rewarded ad plays before it grants its reward
//   seed=1             seed of the fill draws
// Other keys are kept for the caller (Setting()).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace AdNetwork {

enum class AdKind { Banner, Interstitial, Rewarded, AppOpen };

struct Settings {
    double fillRate = 1;
    double latencySeconds = 0.5;
    uint32_t failLoad = 0, noAd = 0, failShow = 0;  // bit (1 << AdKind) per kind
    double countdownSeconds = 3;
    double rewardCountdownSeconds = 5;
    uint32_t seed = 1;

    bool Has(uint32_t kinds, AdKind kind) const { return kinds & (1u << int(kind)); }
    // Parses "key=value" items separated by commas or new lines over `base`;
    // unknown keys and bad values are logged and skipped.
    static Settings Parse(const std::string& text, Settings base);
    static Settings Parse(const std::string& text);
};

// The text of a settings file: a regular file of at most MAX_SETTINGS_FILE_BYTES,
// else "" after one warning (a FIFO, a device, a missing or oversized file).
constexpr size_t MAX_SETTINGS_FILE_BYTES = 64 * 1024;
std::string ReadSettingsFile(const std::string& path);

// Reads the environment (see above) once; SetSettings replaces it (tests).
Settings CurrentSettings();
void SetSettings(const Settings& settings);
// A setting by key from the same sources, e.g. "release" or "unit.Reward.Release".
std::optional<std::string> Setting(const std::string& key);
// Overrides one setting as if it came last in the environment (tests).
void SetSetting(const std::string& key, const std::string& value);

struct AdError {
    int code = 0;
    std::string message;
};

struct AdRequest {};  // no keywords or extras: house ads are not targeted

struct RequestConfiguration {
    enum class ChildDirected { Unspecified, True, False };
    ChildDirected tagForChildDirectedTreatment = ChildDirected::Unspecified;
};
void SetRequestConfiguration(const RequestConfiguration& configuration);
RequestConfiguration GetRequestConfiguration();

// Starts the network; `onComplete` runs on the network's thread.
void Initialize(std::function<void()> onComplete);

// Density-independent pixels: the simulated phone is 360 dp wide at any pixel width.
struct AdSize {
    int width = 0, height = 0;
    std::string name;  // "MEDIUM_RECTANGLE", "ANCHORED_ADAPTIVE", ...

    static AdSize MediumRectangle() { return {300, 250, "MEDIUM_RECTANGLE"}; }
    static constexpr int FULL_WIDTH = -1;
    // The banner height that suits `widthDp` in portrait (50 to 90 dp); FULL_WIDTH is the screen width.
    static AdSize AnchoredAdaptiveForCurrentOrientation(int widthDp);
    std::string ToString() const;  // "300x250 MEDIUM_RECTANGLE"
    bool operator==(const AdSize& o) const {
        return width == o.width && height == o.height && name == o.name;
    }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();

    // Set before LoadAd; each runs on the network's thread.
    std::function<void()> OnBannerAdLoaded;
    std::function<void(const AdError&)> OnBannerAdLoadFailed;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;

    void LoadAd(const AdRequest& request);
    void Destroy();
    bool IsDestroyed() const;
    const std::string& adUnitId() const { return _adUnitId; }
    AdSize size() const { return _size; }
    AdPosition position() const { return _position; }
    bool IsLoaded() const { return _phase.load() == LOADED; }

private:
    friend struct Internal;
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    enum Phase { CREATED, LOADING, LOADED, FAILED, DESTROYED };
    std::string _adUnitId;
    AdSize _size;
    AdPosition _position;
    std::atomic<int> _phase{CREATED};
};

// What the full-screen kinds share: show once, then destroy.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;

    // Set in the load completion; each runs on the network's thread.
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;

    // Loaded, not yet shown and not destroyed.
    bool CanShowAd() const;
    void Destroy();
    bool IsDestroyed() const;
    AdKind kind() const { return _kind; }
    const std::string& adUnitId() const { return _adUnitId; }

protected:
    FullScreenAd(AdKind kind, std::string adUnitId) : _kind(kind), _adUnitId(std::move(adUnitId)) {}
    void ShowWith(std::function<void()> onReward);

private:
    friend struct Internal;
    enum Phase { LOADED, SHOWING, CLOSED, DESTROYED };
    AdKind _kind;
    std::string _adUnitId;
    std::atomic<int> _phase{LOADED};
};

struct Reward {
    std::string type = "change_piece";
    double amount = 1;
};

// Completion of a load: an ad, or an error, or (rarely) neither.
template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class InterstitialAd : public FullScreenAd {
public:
    static void Load(const std::string& adUnitId, const AdRequest& request,
                     LoadCallback<InterstitialAd> done);
    void Show() { ShowWith(nullptr); }

private:
    friend struct Internal;
    explicit InterstitialAd(std::string id) : FullScreenAd(AdKind::Interstitial, std::move(id)) {}
};

class RewardedAd : public FullScreenAd {
public:
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback<RewardedAd> done);
    // `onUserEarnedReward` runs on the network's thread once the ad has played its countdown.
    void Show(std::function<void(const Reward&)> onUserEarnedReward);

private:
    friend struct Internal;
    explicit RewardedAd(std::string id) : FullScreenAd(AdKind::Rewarded, std::move(id)) {}
};

class AppOpenAd : public FullScreenAd {
public:
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback<AppOpenAd> done);
    void Show() { ShowWith(nullptr); }

private:
    friend struct Internal;
    explicit AppOpenAd(std::string id) : FullScreenAd(AdKind::AppOpen, std::move(id)) {}
};

// Once a frame from the main loop, with its real time: moves the network's
// clock and draws what changed (banners that loaded, ads asked to show).
void MainLoopTick(double realtimeSeconds);
// Blocks until no event is due or being delivered (tests).
void WaitIdle();
// Stops the thread and forgets every ad and pending event (a fresh start, shutdown).
void Shutdown();

}  // namespace AdNetwork
