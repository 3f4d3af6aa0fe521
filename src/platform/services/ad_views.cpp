// The simulated network's views: a banner strip at the top of the safe area
// and full-screen interstitial, rewarded and app-open ads, on a canvas above
// everything else. Made, counted down and removed on the main loop only.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/scene/input.h"
#include "platform/scene/time.h"
#include "platform/services/ad_network_internal.h"
#include "platform/services/house_ad.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui.h"

namespace AdNetwork {
namespace {

constexpr int AD_CANVAS_ORDER = 1000;  // above the game's canvases and dialogs
constexpr Color BACKDROP{0.04f, 0.03f, 0.06f, 0.88f};
constexpr Color STRIP_EDGE = Color::Hex(0xE9B872);
constexpr Color CLOSE_GREY = Color::Hex(0x6D6470);
constexpr float CLOSE_SIZE = 120;
constexpr const char* CROSS_SVG =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
    "<path d='M28 28 L72 72 M72 28 L28 72' stroke='white' stroke-width='12' stroke-linecap='round'/></svg>";

// Hand-off between threads: ShowBanner and ShowFullScreen append from whichever thread calls them,
// and Pump empties both lists on the main loop. The mutex covers every field, shownCount included.
// The shared pointers keep a queued ad alive until its frame comes.
struct Pending {
    std::mutex m;
    std::vector<std::shared_ptr<BannerView>> banners;
    std::vector<std::pair<std::shared_ptr<FullScreenAd>, std::function<void()>>> shows;
    int shownCount = 0;  // picks the next house ad
};

// A function-local static is built on first use, and C++ makes that first use thread-safe, so the
// network's thread may get here before the main loop does.
Pending& ThePending() {
    static Pending pending;
    return pending;
}

// Used only by SafeArea and Clear, which run on the main loop, so these two need no lock.
Ref<GameObject> gCanvas;
Ref<RectTransform> gSafeArea;

// The ads' canvas, with a child that follows the screen's safe area.
GameObject& SafeArea() {
    // The canvas is made with the first ad and then reused; after Clear the next ad makes a new
    // one.
    if (!gCanvas) {
        GameObject* o = Scene::Get().CreateObject("AdNetworkCanvas");
        o->layer = "UI";
        o->AddComponent<Canvas>()->sortingOrder = AD_CANVAS_ORDER;
        gCanvas = o;
        GameObject* safe = Scene::Get().CreateObject("AdSafeArea", o);
        safe->layer = "UI";
        gSafeArea = safe->AddComponent<RectTransform>();
    }
    // Turns the safe area from pixels into anchor fractions on each call, not just when the canvas
    // is made. On a 1000x2000 screen with a safe area from y=100 and 1800 high, the vertical
    // anchors are 0.05 and 0.95. The max(1, ...) avoids dividing by zero when the screen has no
    // size yet.
    RectTransform* rt = gSafeArea.get();
    Rect sa = Screen::safeArea();
    float w = float(std::max(1, Screen::width())), h = float(std::max(1, Screen::height()));
    rt->SetAnchors({sa.x / w, sa.y / h}, {(sa.x + sa.width) / w, (sa.y + sa.height) / h});
    // With no extra size or offset the rectangle is exactly what the anchors span.
    rt->sizeDelta = {};
    rt->anchoredPosition = {};
    return rt->gameObject();
}

using HouseAd::Node;

// Polls its banner each frame instead of being told about Destroy(). The weak pointer means the
// view doesn't keep the banner alive: once the last owner lets go, or the banner is destroyed, the
// next Update removes the view.
class BannerAdView : public Component, public PointerClickHandler {
public:
    std::weak_ptr<BannerView> banner;

    void Update() override {
        std::shared_ptr<BannerView> b = banner.lock();
        if (!b || Internal::BannerGone(*b)) {
            Destroy(&gameObject());
            return;
        }
        // Reports the impression once, on the first Update, and after the check above, so a banner
        // destroyed before that frame records none.
        if (!_impression) {
            _impression = true;
            Internal::BannerShown(b);
        }
    }
    void OnPointerClick(const PointerEventData&) override {
        if (std::shared_ptr<BannerView> b = banner.lock()) Internal::BannerClicked(b);
    }

private:
    bool _impression = false;
};

class FullScreenAdView;

class AdCloseButton : public Component, public PointerClickHandler {
public:
    Ref<FullScreenAdView> view;
    void OnPointerClick(const PointerEventData&) override;
};

// Clicks on the ad's picture count as clicks on the ad.
class AdClickArea : public Component, public PointerClickHandler {
public:
    std::weak_ptr<FullScreenAd> ad;
    void OnPointerClick(const PointerEventData&) override {
        if (std::shared_ptr<FullScreenAd> a = ad.lock()) Internal::FullScreenClicked(a);
    }
};

// Counts down in real time: an interstitial or app-open ad then offers its
// close button; a rewarded ad can be closed at once but pays only at zero.
class FullScreenAdView : public Component {
public:
    // A strong reference, unlike the banner's: a full-screen ad stays alive while it is on screen
    // even if the caller has dropped it.
    std::shared_ptr<FullScreenAd> ad;
    // Set only for a rewarded ad. Update also uses its presence to choose between paying out and
    // just hiding the counter.
    std::function<void()> onReward;
    double remaining = 0;
    Ref<Text> countdown;
    Ref<GameObject> countdownRoot;
    Ref<GameObject> closeButton;
    Ref<LocalizeStringEvent> rewardCaption;

    void Update() override {
        if (!ad || Internal::FullScreenGone(*ad)) {
            Destroy(&gameObject());
            return;
        }
        if (!_opened) {
            _opened = true;
            Internal::FullScreenShown(ad);
        }
        // Once the countdown has run out this return keeps the block below from running a second
        // time, so the reward is reported at most once.
        if (remaining <= 0) return;
        remaining -= Time::unscaledDeltaTime();
        // Rounding up means 2.4 seconds left reads "3" and 0.1 reads "1"; "0" is not shown while
        // time remains.
        if (remaining > 0) {
            if (Text* t = countdown.get()) t->text = std::to_string(int(std::ceil(remaining)));
            return;
        }
        if (onReward) {
            Internal::RewardEarned(ad, std::move(onReward));
            // A moved-from std::function is valid but its content is unspecified, so it is emptied
            // explicitly.
            onReward = nullptr;
            if (LocalizeStringEvent* caption = rewardCaption.get())
                caption->SetEntry(HouseAd::KEY_REWARD_EARNED);
            if (Text* t = countdown.get()) t->text.clear();
        } else {
            // Without a reward there is no caption to keep, so the whole counter goes; the
            // rewarded branch leaves its caption up with a new text and clears only the digits.
            if (GameObject* o = countdownRoot.get()) o->SetActive(false);
        }
        if (GameObject* o = closeButton.get()) o->SetActive(true);
    }

    // The flag lets only the first call through, so a repeated click can't report the ad closed
    // twice. Closing a rewarded ad early drops onReward together with the view, and no reward is
    // reported. A view removed by Update because its ad was destroyed doesn't pass through here
    // and sends no closed event.
    void Close() {
        if (_closed) return;
        _closed = true;
        Internal::FullScreenClosed(ad);
        Destroy(&gameObject());
    }

    // While one shows, the game is in the background, as under a phone's ad screen.
    void OnCreate() override {
        // Only the step from zero views to one pauses and only the step back to zero resumes. With
        // two ads up the count goes 0, 1, 2, 1, 0, giving one pause and one resume.
        if (_live++ == 0) Input::FeedApplicationPause(true, Input::PauseCause::FullScreenAd);
    }
    // The resume sits here rather than in Close so that a view removed by Update, because its ad
    // was destroyed, also ends the pause.
    void OnDestroy() override {
        if (--_live == 0) Input::FeedApplicationPause(false, Input::PauseCause::FullScreenAd);
    }

private:
    static inline int _live = 0;  // views on screen
    bool _opened = false, _closed = false;
};

// Defined down here because it needs the complete FullScreenAdView, which is only forward-declared
// where the button is.
void AdCloseButton::OnPointerClick(const PointerEventData&) {
    if (FullScreenAdView* v = view.get()) v->Close();
}

const char* ViewName(AdKind kind) {
    switch (kind) {
        case AdKind::Interstitial:
            return "InterstitialAdView";
        case AdKind::Rewarded:
            return "RewardedAdView";
        case AdKind::AppOpen:
            return "AppOpenAdView";
        case AdKind::Banner:
            break;
    }
    return "BannerAdView";
}

// The three top positions dock the strip to the upper edge of the safe area and the others to the
// lower one. Horizontally it is either centred or, for an adaptive banner, stretched over the full
// width.
void MakeBanner(const std::shared_ptr<BannerView>& banner, int variant) {
    GameObject& safe = SafeArea();
    AdSize size = banner->size();
    // The safe area's width stands for the banner's width in dp.
    float unitsPerDp = 1080.0f / 360.0f;
    // At 3 units per dp a 300x250 rectangle becomes 900x750 units.
    float height = float(size.height) * unitsPerDp;
    bool top = banner->position() == AdPosition::Top || banner->position() == AdPosition::TopLeft ||
               banner->position() == AdPosition::TopRight;
    bool full = size.name == "ANCHORED_ADAPTIVE";
    // For a full-width banner the anchors run from 0 to 1, so a width of 0 means nothing added to
    // the parent's width.
    float width = full ? 0 : float(size.width) * unitsPerDp;
    RectTransform* rt =
        full ? Node(safe, "BannerAdView", {0, top ? 1.0f : 0.0f}, {1, top ? 1.0f : 0.0f}, {}, {0, height})
             : Node(safe, "BannerAdView", {0.5f, top ? 1.0f : 0.0f}, {0.5f, top ? 1.0f : 0.0f}, {},
                    {width, height});
    // The pivot lies on the docked edge, so the strip touches that edge at offset zero and its
    // height extends inward.
    rt->pivot = {0.5f, top ? 1.0f : 0.0f};
    GameObject& o = rt->gameObject();
    auto* edge = o.AddComponent<Image>();  // catches the clicks, and a thin edge under the strip
    edge->color = STRIP_EDGE;
    o.AddComponent<BannerAdView>()->banner = banner;
    // Six units less height, shifted three towards the docked edge, leaves the whole six-unit gap
    // on the inner side, where the edge colour shows through.
    RectTransform* inner = Node(o, "bannerContent", {0, 0}, {1, 1}, {0, top ? 3.0f : -3.0f}, {0, -6});
    HouseAd::Build(inner->gameObject(), variant, HouseAd::Layout::Strip);
}

void MakeFullScreen(const std::shared_ptr<FullScreenAd>& ad, std::function<void()> onReward, int variant) {
    // CurrentSettings returns a copy, which this reference keeps alive until the function ends; a
    // later SetSettings doesn't alter an ad already up.
    const Settings& settings = CurrentSettings();
    GameObject& safe = SafeArea();
    // The view hangs from the canvas, not from the safe area, so the backdrop also covers the
    // screen's margins outside it.
    GameObject* canvas = safe.parent();
    RectTransform* root = Node(*canvas, ViewName(ad->kind()), {0, 0}, {1, 1}, {}, {});
    GameObject& o = root->gameObject();
    auto* backdrop = o.AddComponent<Image>();  // swallows every touch meant for the game
    backdrop->color = BACKDROP;
    auto* view = o.AddComponent<FullScreenAdView>();
    view->ad = ad;
    bool rewarded = ad->kind() == AdKind::Rewarded;
    view->remaining = rewarded ? settings.rewardCountdownSeconds : settings.countdownSeconds;
    view->onReward = rewarded ? std::move(onReward) : nullptr;

    // The ad itself sits inside the safe area.
    Rect sa = Screen::safeArea();
    float w = float(std::max(1, Screen::width())), h = float(std::max(1, Screen::height()));
    RectTransform* area =
        Node(o, "adArea", {sa.x / w, sa.y / h}, {(sa.x + sa.width) / w, (sa.y + sa.height) / h}, {}, {});
    RectTransform* card =
        Node(area->gameObject(), "adCard", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {940, 1600});
    card->gameObject().AddComponent<AdClickArea>()->ad = ad;
    HouseAd::Build(card->gameObject(), variant, HouseAd::Layout::Card);
    // HouseAd::Build turns touches off for its background; turning them on again lets a tap on the
    // picture count as a click for the card's AdClickArea.
    card->gameObject().GetComponentInChildren<Image>()->raycastTarget = true;

    // Top bar: countdown (with "Reward in" for a rewarded ad) on the left, close on the right.
    RectTransform* counter = Node(area->gameObject(), "adCountdown", {0, 1}, {0, 1}, {60, -120}, {560, 120});
    // With the pivot at the left edge, the offset of 60 is where the bar starts, so it spans 60 to
    // 620.
    counter->pivot = {0, 0.5f};
    view->countdownRoot = &counter->gameObject();
    if (rewarded) {
        RectTransform* caption = Node(counter->gameObject(), "adRewardCaption", {0, 0}, {0.75f, 1}, {}, {});
        auto* text = caption->gameObject().AddComponent<Text>();
        text->fontSize = 56;
        text->bold = true;
        text->alignment = TextAnchor::MiddleLeft;
        text->color = Color::White();
        view->rewardCaption = caption->gameObject().AddComponent<LocalizeStringEvent>();
        view->rewardCaption->SetEntry(HouseAd::KEY_REWARD_IN);
    }
    // The digits get a quarter of the 560-unit bar, 140 units, in both cases: right of the caption
    // for a rewarded ad, at the left end otherwise.
    RectTransform* number = Node(counter->gameObject(), "adCountdownText", {rewarded ? 0.75f : 0.0f, 0},
                                 {rewarded ? 1.0f : 0.25f, 1}, {}, {});
    auto* digits = number->gameObject().AddComponent<Text>();
    digits->fontSize = 64;
    digits->bold = true;
    digits->color = Color::White();
    digits->text = std::to_string(int(std::ceil(view->remaining)));
    view->countdown = digits;

    RectTransform* close =
        Node(area->gameObject(), "adCloseButton", {1, 1}, {1, 1}, {-100, -120}, {CLOSE_SIZE, CLOSE_SIZE});
    auto* disc = close->gameObject().AddComponent<Image>();
    disc->color = CLOSE_GREY;
    disc->cornerRadius = CLOSE_SIZE / 2;
    close->gameObject().AddComponent<AdCloseButton>()->view = view;
    RectTransform* mark = Node(close->gameObject(), "adCloseMark", {0, 0}, {1, 1}, {}, {});
    auto* cross = mark->gameObject().AddComponent<Image>();
    cross->sprite = Sprite::FromSvg("ad-close-cross", CROSS_SVG, {CLOSE_SIZE, CLOSE_SIZE});
    // The cross lies over the disc and must let touches through to it, since the disc's object
    // carries the AdCloseButton.
    cross->raycastTarget = false;
    view->closeButton = &close->gameObject();
    // Update skips its expiry step when the countdown starts at zero, so the starting state is
    // settled here: an interstitial with countdown=0 shows its close button at once and no
    // counter.
    if (view->remaining > 0 && !rewarded) close->gameObject().SetActive(false);
    if (view->remaining <= 0) counter->gameObject().SetActive(false);
}

}  // namespace

namespace Views {

void ShowBanner(const std::shared_ptr<BannerView>& banner) {
    Pending& p = ThePending();
    std::lock_guard lock(p.m);
    p.banners.push_back(banner);
}

void ShowFullScreen(const std::shared_ptr<FullScreenAd>& ad, std::function<void()> onReward) {
    Pending& p = ThePending();
    std::lock_guard lock(p.m);
    p.shows.emplace_back(ad, std::move(onReward));
}

// Swaps the lists out under the lock and builds the views after releasing it, so threads calling
// Show() wait only for the swap and a request made while building can't deadlock; it is drawn by
// the next Pump.
void Pump() {
    Pending& p = ThePending();
    std::vector<std::shared_ptr<BannerView>> banners;
    std::vector<std::pair<std::shared_ptr<FullScreenAd>, std::function<void()>>> shows;
    int first = 0;
    {
        std::lock_guard lock(p.m);
        banners.swap(p.banners);
        shows.swap(p.shows);
        first = p.shownCount;
        // Reserves one number per request: from 3, one banner and two shows use 3, 4 and 5 and
        // leave 6 for the next call.
        p.shownCount += int(banners.size() + shows.size());
    }
    int variant = first;
    // An ad may have been destroyed between its request and this frame, so each is checked again
    // before a view is made.
    for (auto& b : banners)
        if (!Internal::BannerGone(*b)) MakeBanner(b, variant++);
    for (auto& [ad, onReward] : shows)
        if (!Internal::FullScreenGone(*ad)) MakeFullScreen(ad, std::move(onReward), variant++);
}

// Drops queued requests first, then the canvas and with it the views below it. It sends no closed
// events. Resetting the count makes the house ads start again from the first.
void Clear() {
    Pending& p = ThePending();
    {
        std::lock_guard lock(p.m);
        p.banners.clear();
        p.shows.clear();
        p.shownCount = 0;
    }
    if (GameObject* o = gCanvas.get()) DestroyImmediate(o);
    gCanvas = nullptr;
    gSafeArea = nullptr;
}

}  // namespace Views
}  // namespace AdNetwork
