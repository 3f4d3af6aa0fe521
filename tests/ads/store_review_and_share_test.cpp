// The review prompt and the share sheet: each a frame task that ends by itself,
// logging one error line when its platform step fails.

#include "ads/share_controller.h"
#include "ads/store_review_mng.h"
#include "ads_fixture.h"
#include "platform/services/store_review.h"

namespace {

// Creates a new StoreReviewMng for each test, after the base fixture's own set-up. The share test
// uses the same fixture and leaves review alone.
class StoreReviewAndShareTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        review = Scene::Get().CreateObject("StoreReviewMng")->AddComponent<StoreReviewMng>();
    }
    StoreReviewMng* review = nullptr;
};

TEST_F(StoreReviewAndShareTest, ReviewOpensTheStorePageOrLogsOneErrorPerFailedStep) {
    struct Case {
        const char* setting;
        const char* error;  // the one error line, or null
    };
    for (Case c : {Case{"", nullptr}, Case{"store_review=fail_request", "error: PlayStoreNotFound"},
                   Case{"store_review=fail_launch", "error: InternalError"}}) {
        SCOPED_TRACE(c.setting);
        // gtest runs SetUp once per test, not per loop pass. The pair is called by hand so that
        // each case starts from fresh state and the counts below hold for that case alone.
        TearDown();
        SetUp();
        std::string setting = c.setting;
        // Keeps the part after the equals sign: in "store_review=fail_request" it stands at index
        // 12, so substr(13) gives "fail_request".
        AdNetwork::SetSetting("store_review", setting.empty() ? "" : setting.substr(setting.find('=') + 1));
        review->RequestReview();
        review->RequestReview();  // a second press runs its own task
        EXPECT_EQ(TaskScheduler::RunningCount(), 2u);
        Seconds(1);
        EXPECT_EQ(TaskScheduler::RunningCount(), 0u) << "both tasks end";
        // One line per press. With the count below also at 2, no error line other than the named
        // one can have been written.
        EXPECT_EQ(CountStartingWith("error: "), c.error ? 2 : 0);
        if (c.error) {
            EXPECT_EQ(Count(c.error), 2);
        }
        EXPECT_EQ(Count(std::string("OpenURL: ") + StoreReview::DEFAULT_STORE_PAGE), c.error ? 0 : 2);
    }
    AdNetwork::SetSetting("store_review", "");
}

TEST_F(StoreReviewAndShareTest, ShareHandsAnEmptyTextAndLinkToTheSheet) {
    auto* share = Scene::Get().CreateObject("ShareController")->AddComponent<ShareController>();
    share->Share();
    Frames(2);
    EXPECT_EQ(Count("error: no share sheet on this build"), 1);

    std::vector<std::pair<std::string, std::string>> opened;
    ShareController::shareSheet = [&](const std::string& text, const std::string& link, std::string&) {
        opened.emplace_back(text, link);
        return true;
    };
    share->Share();
    EXPECT_EQ(TaskScheduler::RunningCount(), 1u) << "it waits a frame";
    Frames(2);
    // The lambda holds a reference to the local opened, and shareSheet outlives this test. It is
    // cleared before the ASSERT, which returns at once on failure.
    ShareController::shareSheet = nullptr;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(std::string(), std::string()));
    // Still the single line from the first Share, so the one that found a sheet added none.
    EXPECT_EQ(CountStartingWith("error: "), 1);
}

}  // namespace
