/*
 * Simulates an ad network inside the process. A load is decided at once from the settings, and its
 * result is posted as a job for a separate thread, due after the configured latency. That thread's
 * clock moves only when the main loop ticks, so handlers run off the main thread but in a fixed
 * order. Showing is handed to the views, which report back through Internal, and those reports
 * become jobs too. Each ad's atomic phase settles races between the two threads, and one mutex
 * guards the settings, which are read from the environment on first use.
 */
#include "platform/services/ad_network.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/services/ad_network_internal.h"

namespace AdNetwork {
namespace {

constexpr int ERROR_INTERNAL = 0, ERROR_INVALID_REQUEST = 1, ERROR_NO_FILL = 3, ERROR_ALREADY_USED = 19;

// The network's own thread: events run in due order on its clock, which only
// the main loop moves forward.
class Worker {
public:
    ~Worker() { Stop(); }

    // The delay counts from the clock's last value: at clock 10 a delay of 0.5 is due at 10.5, and
    // a negative delay counts as 0. The first post starts the thread, as does the first one after
    // a finished Stop.
    void Post(double delay, std::function<void()> fn) {
        std::lock_guard lock(_m);
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
        _jobs.push_back({_clock + std::max(0.0, delay), _seq++, std::move(fn)});
        std::push_heap(_jobs.begin(), _jobs.end(), Later);
        if (HasDue()) _cv.notify_all();
    }

    // The thread sleeps until its earliest job falls due: a frame that brings
    // none due does not wake it.
    void Advance(double clock) {
        std::lock_guard lock(_m);
        // The clock does not run backwards; an equal or earlier time is ignored.
        if (clock <= _clock) return;
        bool wasDue = HasDue();
        _clock = clock;
        // If a job was already due, the thread has been notified or is busy, and it tests HasDue
        // again before it sleeps.
        if (!wasDue && HasDue()) _cv.notify_all();
    }

    // Waits for jobs due at the present clock value; later ones do not hold it. It must not be
    // called from a job, since _busy stays true until that job returns.
    void WaitIdle() {
        std::unique_lock lock(_m);
        _idle.wait(lock, [this] { return !_busy && !HasDue(); });
    }

    void Stop() {
        std::unique_lock lock(_m);
        _stop = true;
        _cv.notify_all();
        // The thread is taken out and joined without the lock, because Run needs the lock to see
        // _stop. A job in progress finishes first; those still queued are dropped.
        std::thread t = std::move(_thread);
        lock.unlock();
        if (t.joinable()) t.join();
        lock.lock();
        _jobs.clear();
        _stop = false;
        // Back to 0, so that a main loop whose time starts over is not ignored by Advance.
        _clock = 0;
        _idle.notify_all();
    }

private:
    struct Job {
        double due;
        // Order of posting, which breaks ties between jobs due at the same time.
        uint64_t seq;
        std::function<void()> fn;
    };
    // Reversed on purpose, as the standard heap keeps its greatest element in front. Jobs (due 2,
    // seq 5), (due 2, seq 6) and (due 1.5, seq 7) run in the order 7, 5, 6.
    static bool Later(const Job& a, const Job& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
    bool HasDue() const { return !_jobs.empty() && _jobs.front().due <= _clock; }

    void Run() {
        std::unique_lock lock(_m);
        for (;;) {
            _cv.wait(lock, [this] { return _stop || HasDue(); });
            if (_stop) return;
            std::pop_heap(_jobs.begin(), _jobs.end(), Later);
            Job job = std::move(_jobs.back());
            _jobs.pop_back();
            // Set before the lock is released, so WaitIdle cannot take an empty queue for idle
            // while the job still runs.
            _busy = true;
            lock.unlock();
            // Runs unlocked, so the job may post further jobs and the main loop can go on ticking.
            job.fn();
            job.fn = nullptr;  // what it captured goes before the lock is taken again
            lock.lock();
            _busy = false;
            if (!HasDue()) _idle.notify_all();
        }
    }

    std::mutex _m;
    std::condition_variable _cv, _idle;
    std::vector<Job> _jobs;  // a heap, earliest first
    uint64_t _seq = 0;
    double _clock = 0;
    bool _busy = false, _stop = false;
    std::thread _thread;
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}

// The mutex guards every other field. Functions that lock it must not call one another while
// holding it, as it is not recursive.
struct Config {
    std::mutex m;
    bool read = false;
    Settings settings;
    // Text of each key as last given, including keys that Settings does not know.
    std::map<std::string, std::string> values;
    RequestConfiguration request;
    // Draws for the fill rate; the same seed and the same order of requests give the same results.
    std::mt19937 fill{1};
};

Config& TheConfig() {
    static Config config;
    return config;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// "key=value" items split on commas and new lines.
std::vector<std::pair<std::string, std::string>> Items(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, '\n')) {
        std::istringstream parts(item);
        std::string part;
        while (std::getline(parts, part, ',')) {
            part = Trim(part);
            // A '#' drops its own item only, up to the next comma or line end: "#a=1,b=2" still
            // sets b.
            if (part.empty() || part[0] == '#') continue;
            // Splits at the first '=', so a value may contain more of them; "key=" gives an empty
            // value.
            size_t eq = part.find('=');
            if (eq == std::string::npos) {
                Debug::LogWarning("ad network setting without a value: " + part);
                continue;
            }
            out.emplace_back(Trim(part.substr(0, eq)), Trim(part.substr(eq + 1)));
        }
    }
    return out;
}

// Turns names joined by '+' into a mask with one bit per kind. "none" and empty names add nothing,
// so "none" alone gives 0. An unknown name fails the whole text and leaves `out` as it was.
bool KindsOf(const std::string& text, uint32_t& out) {
    static const std::map<std::string, AdKind> NAMES = {{"banner", AdKind::Banner},
                                                        {"interstitial", AdKind::Interstitial},
                                                        {"rewarded", AdKind::Rewarded},
                                                        {"app_open", AdKind::AppOpen}};
    uint32_t kinds = 0;
    std::istringstream in(text);
    std::string name;
    while (std::getline(in, name, '+')) {
        name = Trim(name);
        if (name.empty() || name == "none") continue;
        if (name == "all") {
            kinds = 0xF;
            continue;
        }
        auto it = NAMES.find(name);
        if (it == NAMES.end()) return false;
        kinds |= 1u << int(it->second);
    }
    out = kinds;
    return true;
}

// The whole text must be a finite number within the inclusive bounds: "0.5s" and an empty text are
// refused. `out` is written on success only.
bool NumberOf(const std::string& text, double lo, double hi, double& out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

// Returns the file's whole text, or an empty string after a warning; a partly read text is not
// returned. The checks use the open descriptor, so they describe the very file that is read, even
// if the path is replaced meanwhile.
std::string ReadSettingsFile(const std::string& path) {
    // Non-blocking, so a FIFO cannot hold up the start; the size check keeps
    // /dev/zero and its kind from filling memory.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const std::string tooLarge = "larger than " + std::to_string(MAX_SETTINGS_FILE_BYTES / 1024) + " KB";
    std::string why;
    if (fd < 0)
        why = std::strerror(errno);
    else if (::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (st.st_size > long(MAX_SETTINGS_FILE_BYTES))
        why = tooLarge;
    std::string text;
    if (why.empty()) {
        char buffer[4096];
        ssize_t n = 0;
        // May pass the limit by up to one buffer, which is how a file that grew after the size
        // check is noticed.
        while (text.size() <= MAX_SETTINGS_FILE_BYTES && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        if (n < 0)
            why = std::strerror(errno);
        else if (text.size() > MAX_SETTINGS_FILE_BYTES)  // grew while read
            why = tooLarge;
    }
    if (fd >= 0) ::close(fd);
    if (why.empty()) return text;
    Debug::LogWarning("ad network settings file " + path + " ignored (" + why + "); using the defaults");
    return "";
}

namespace {

// The caller holds c.m. The work is done once; later calls return at the flag.
void ReadEnvironment(Config& c) {
    if (c.read) return;
    c.read = true;
    std::string text;
    if (const char* file = std::getenv("ORCHARD_AD_SETTINGS"); file && *file) text = ReadSettingsFile(file);
    // Appended after the file, so the variable wins where both set a key: fill=0.5 in the file and
    // fill=1 here give 1. The line break keeps the file's last item apart from the first one here.
    if (const char* env = std::getenv("ORCHARD_AD_NETWORK"); env && *env) text += std::string("\n") + env;
    for (auto& [k, v] : Items(text)) c.values[k] = v;
    c.settings = Settings::Parse(text);
    c.fill.seed(c.settings.seed);
}

std::string KindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::AppOpen:
            return "app_open";
    }
    return "ad";
}

// NoAd is a load that ends with neither an ad nor an error. Full-screen loads report it like that;
// banners turn it into a no-fill failure.
enum class LoadOutcome { Filled, Failed, NoAd };

// Decided when the load is asked for, so the fill draws follow the order of the requests.
LoadOutcome DecideLoad(AdKind kind, const std::string& adUnitId, AdError& error) {
    Config& c = TheConfig();
    std::lock_guard lock(c.m);
    ReadEnvironment(c);
    // Read directly, since CurrentSettings would lock the same mutex again.
    const Settings& s = c.settings;
    if (adUnitId.empty()) {
        error = {ERROR_INVALID_REQUEST, "Invalid request: the ad unit id is empty."};
        return LoadOutcome::Failed;
    }
    if (s.Has(s.failLoad, kind)) {
        error = {ERROR_INTERNAL,
                 "Internal error: the simulated network refused the " + KindName(kind) + " load."};
        return LoadOutcome::Failed;
    }
    if (s.Has(s.noAd, kind)) return LoadOutcome::NoAd;
    // The draw lies in [0, 1), so a rate of 0 refuses every request; at 0.3 a draw of 0.25 fills
    // and one of 0.3 does not. A rate of 1 skips the draw, and requests settled above use none
    // either.
    if (s.fillRate < 1 && std::uniform_real_distribution<double>(0, 1)(c.fill) >= s.fillRate) {
        error = {ERROR_NO_FILL, "No fill."};
        return LoadOutcome::Failed;
    }
    return LoadOutcome::Filled;
}

double Latency() {
    return CurrentSettings().latencySeconds;
}

// Handlers are optional, and calling an empty std::function would throw.
void Run(const std::function<void()>& fn) {
    if (fn) fn();
}

// The common path of the full-screen formats. The ad is made now and held by the job until the
// latency has passed; `done` then gets an ad, or null with an error, or null without one for NoAd.
template <class Ad>
void LoadFullScreen(AdKind kind, const std::string& adUnitId, LoadCallback<Ad> done,
                    std::shared_ptr<Ad> (*make)(const std::string&)) {
    AdError error;
    LoadOutcome outcome = DecideLoad(kind, adUnitId, error);
    std::shared_ptr<Ad> ad = outcome == LoadOutcome::Filled ? make(adUnitId) : nullptr;
    // The outcome travels with the job, so changing the settings during the latency does not alter
    // a load already asked for.
    Internal::Post(Latency(), [outcome, ad, error, done = std::move(done)] {
        if (!done) return;
        if (outcome == LoadOutcome::Failed)
            done(nullptr, error);
        else
            done(ad, std::nullopt);
    });
}

}  // namespace

// Applies the items on top of `s`, later ones winning. Each branch assigns only after its value
// has passed the check, so "fill=2" warns and keeps the earlier rate. The seed's upper bound is
// the largest uint32_t, which keeps the cast in range.
Settings Settings::Parse(const std::string& text, Settings s) {
    for (auto& [key, value] : Items(text)) {
        double v = 0;
        uint32_t kinds = 0;
        bool ok = true;
        if (key == "fill")
            ok = NumberOf(value, 0, 1, v) && (s.fillRate = v, true);
        else if (key == "latency")
            ok = NumberOf(value, 0, 600, v) && (s.latencySeconds = v, true);
        else if (key == "countdown")
            ok = NumberOf(value, 0, 600, v) && (s.countdownSeconds = v, true);
        else if (key == "reward_countdown")
            ok = NumberOf(value, 0, 600, v) && (s.rewardCountdownSeconds = v, true);
        else if (key == "seed")
            ok = NumberOf(value, 0, 4294967295.0, v) && (s.seed = uint32_t(v), true);
        else if (key == "fail_load")
            ok = KindsOf(value, kinds) && (s.failLoad = kinds, true);
        else if (key == "no_ad")
            ok = KindsOf(value, kinds) && (s.noAd = kinds, true);
        else if (key == "fail_show")
            ok = KindsOf(value, kinds) && (s.failShow = kinds, true);
        else
            continue;  // a caller's setting (unit ids and the like)
        if (!ok) Debug::LogWarning("ad network setting ignored: " + key + "=" + value);
    }
    return s;
}

Settings Settings::Parse(const std::string& text) {
    return Parse(text, Settings{});
}

// Returns a copy, so the caller can use it without holding the lock.
Settings CurrentSettings() {
    Config& c = TheConfig();
    std::lock_guard lock(c.m);
    ReadEnvironment(c);
    return c.settings;
}

void SetSettings(const Settings& settings) {
    Config& c = TheConfig();
    std::lock_guard lock(c.m);
    // Read first even though the settings are replaced next; otherwise a later first read would
    // overwrite them with the environment's.
    ReadEnvironment(c);
    c.settings = settings;
    // Restarts the sequence of fill draws, even when the seed is unchanged.
    c.fill.seed(settings.seed);
}

// Gives the value as text; nullopt means the key was not given, which differs from a key given an
// empty value.
std::optional<std::string> Setting(const std::string& key) {
    Config& c = TheConfig();
    std::lock_guard lock(c.m);
    ReadEnvironment(c);
    auto it = c.values.find(key);
    if (it == c.values.end()) return std::nullopt;
    return it->second;
}

void SetSetting(const std::string& key, const std::string& value) {
    Config& c = TheConfig();
    std::lock_guard lock(c.m);
    ReadEnvironment(c);
    c.values[key] = value;
    // Parsing over the current settings changes just this key's field and keeps the others; a key
    // unknown to Settings is stored in `values` alone.
    c.settings = Settings::Parse(key + "=" + value, c.settings);
}

void SetRequestConfiguration(const RequestConfiguration& configuration) {
    Config& c = TheConfig();
    std::lock_guard lock(c.m);
    c.request = configuration;
}

RequestConfiguration GetRequestConfiguration() {
    Config& c = TheConfig();
    std::lock_guard lock(c.m);
    return c.request;
}

void Initialize(std::function<void()> onComplete) {
    // Called for its side effect: the environment is read now, not at the first load.
    CurrentSettings();
    // Posted even with no delay, so the callback runs on the worker's thread and may do so before
    // Initialize returns.
    Internal::Post(0, [fn = std::move(onComplete)] { Run(fn); });
}

AdSize AdSize::AnchoredAdaptiveForCurrentOrientation(int widthDp) {
    if (widthDp == FULL_WIDTH || widthDp <= 0) widthDp = 360;
    // The height is 14% of the width, held between 50 and 90: 360 gives 50.4 and so 50, 411 gives
    // 57.54 and so 58, and 800 gives 112 and so 90.
    int height = std::clamp(int(std::lround(widthDp * 0.14)), 50, 90);
    return {widthDp, height, "ANCHORED_ADAPTIVE"};
}

std::string AdSize::ToString() const {
    return std::to_string(width) + "x" + std::to_string(height) + (name.empty() ? "" : " " + name);
}

// Banner views

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : _adUnitId(std::move(adUnitId)), _size(std::move(size)), _position(position) {}

BannerView::~BannerView() = default;

// Hands out a shared_ptr from the start because LoadAd calls shared_from_this, which needs one to
// own the view.
std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, AdPosition position) {
    return std::shared_ptr<BannerView>(new BannerView(std::move(adUnitId), std::move(size), position));
}

void BannerView::LoadAd(const AdRequest&) {
    int phase = _phase.load();
    do {
        // A loaded or failed banner may load again; one that is loading or destroyed is left
        // alone. A failed exchange refreshes `phase`, so a Destroy from the other thread in
        // between is seen on the next round.
        if (phase == DESTROYED || phase == LOADING) return;
    } while (!_phase.compare_exchange_weak(phase, LOADING));
    AdError error;
    LoadOutcome outcome = DecideLoad(AdKind::Banner, _adUnitId, error);
    if (outcome == LoadOutcome::NoAd) outcome = LoadOutcome::Failed, error = {ERROR_NO_FILL, "No fill."};
    // The job's own reference keeps the banner alive until its result has been delivered.
    std::shared_ptr<BannerView> self = shared_from_this();
    Internal::Post(Latency(), [self, outcome, error] {
        int loading = LOADING;
        if (outcome == LoadOutcome::Failed) {
            // Succeeds only from LOADING, so if the banner was destroyed during the latency the
            // result is dropped without calling a handler.
            if (!self->_phase.compare_exchange_strong(loading, FAILED)) return;
            if (self->OnBannerAdLoadFailed) self->OnBannerAdLoadFailed(error);
            return;
        }
        if (!self->_phase.compare_exchange_strong(loading, LOADED)) return;
        // The view is asked to show the banner before the handler hears of the load.
        Views::ShowBanner(self);
        Run(self->OnBannerAdLoaded);
    });
}

void BannerView::Destroy() {
    // Final: the exchanges in this file all expect some other phase, and LoadAd refuses this one.
    _phase.store(DESTROYED);
}

bool BannerView::IsDestroyed() const {
    return _phase.load() == DESTROYED;
}

// Full-screen ads

bool FullScreenAd::CanShowAd() const {
    // A snapshot that can be out of date at once; ShowWith makes its own decision with an
    // exchange.
    return _phase.load() == LOADED;
}

void FullScreenAd::Destroy() {
    _phase.store(DESTROYED);
}

bool FullScreenAd::IsDestroyed() const {
    return _phase.load() == DESTROYED;
}

void FullScreenAd::ShowWith(std::function<void()> onReward) {
    std::shared_ptr<FullScreenAd> self = shared_from_this();
    int loaded = LOADED;
    // The simulated show failure is tested before the phase is touched, so the ad stays loaded and
    // can be shown once that setting is lifted. Otherwise LOADED becomes SHOWING in a single step,
    // and of two competing calls one gets the ad and the other the already-used error.
    std::optional<AdError> error;
    if (Settings s = CurrentSettings(); s.Has(s.failShow, _kind))
        error = AdError{ERROR_INTERNAL, "Internal error: the simulated network could not show the ad."};
    else if (!_phase.compare_exchange_strong(loaded, SHOWING))
        error = AdError{ERROR_ALREADY_USED, "The ad has already been shown or destroyed."};
    if (error) {
        // Failures arrive as events on the worker's thread, like every other outcome, and not from
        // inside the Show call.
        Internal::Post(0, [self, e = *error] {
            if (self->OnAdFullScreenContentFailed) self->OnAdFullScreenContentFailed(e);
        });
        return;
    }
    Views::ShowFullScreen(self, std::move(onReward));
}

void InterstitialAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback<InterstitialAd> done) {
    LoadFullScreen<InterstitialAd>(
        AdKind::Interstitial, adUnitId, std::move(done),
        [](const std::string& id) { return std::shared_ptr<InterstitialAd>(new InterstitialAd(id)); });
}

void RewardedAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback<RewardedAd> done) {
    LoadFullScreen<RewardedAd>(AdKind::Rewarded, adUnitId, std::move(done), [](const std::string& id) {
        return std::shared_ptr<RewardedAd>(new RewardedAd(id));
    });
}

void RewardedAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    // Wrapped so that the views need to carry just a plain callback, whatever the reward holds.
    ShowWith([fn = std::move(onUserEarnedReward)] {
        if (fn) fn(Reward{});
    });
}

void AppOpenAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback<AppOpenAd> done) {
    LoadFullScreen<AppOpenAd>(AdKind::AppOpen, adUnitId, std::move(done), [](const std::string& id) {
        return std::shared_ptr<AppOpenAd>(new AppOpenAd(id));
    });
}

// Events from the views

void Internal::Post(double delaySeconds, std::function<void()> fn) {
    TheWorker().Post(delaySeconds, std::move(fn));
}

void Internal::BannerShown(const std::shared_ptr<BannerView>& banner) {
    Post(0, [banner] {
        // Tested when the job runs, not when it is posted, so a Destroy in between silences the
        // event.
        if (!banner->IsDestroyed()) Run(banner->OnAdImpressionRecorded);
    });
}

void Internal::BannerClicked(const std::shared_ptr<BannerView>& banner) {
    Post(0, [banner] {
        if (!banner->IsDestroyed()) Run(banner->OnAdClicked);
    });
}

void Internal::FullScreenShown(const std::shared_ptr<FullScreenAd>& ad) {
    // Both handlers run in one job, so no other event can come between opening and impression.
    Post(0, [ad] {
        Run(ad->OnAdFullScreenContentOpened);
        Run(ad->OnAdImpressionRecorded);
    });
}

void Internal::FullScreenClicked(const std::shared_ptr<FullScreenAd>& ad) {
    Post(0, [ad] { Run(ad->OnAdClicked); });
}

void Internal::FullScreenClosed(const std::shared_ptr<FullScreenAd>& ad) {
    int showing = FullScreenAd::SHOWING;
    // Changes the phase only if it is still SHOWING, so an ad destroyed while on screen stays
    // DESTROYED. The closed event is posted either way.
    ad->_phase.compare_exchange_strong(showing, FullScreenAd::CLOSED);
    Post(0, [ad] { Run(ad->OnAdFullScreenContentClosed); });
}

void Internal::RewardEarned(const std::shared_ptr<FullScreenAd>&, std::function<void()> onReward) {
    // Jobs posted at the same clock value run in posting order, so the reward comes before or
    // after the closed event just as the views report them.
    Post(0, [fn = std::move(onReward)] { Run(fn); });
}

void MainLoopTick(double realtimeSeconds) {
    // Makes events due and goes on without waiting for their handlers; what a handler asks of the
    // views may therefore miss this tick's Pump.
    TheWorker().Advance(realtimeSeconds);
    Views::Pump();
}

void WaitIdle() {
    TheWorker().WaitIdle();
}

void Shutdown() {
    // The worker stops first, because a banner job still running could show a view after Clear.
    TheWorker().Stop();
    Views::Clear();
}

}  // namespace AdNetwork
