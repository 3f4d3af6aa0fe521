// Every manager of the round registers itself, and a second one removes its
// own object while callers keep the first.

#include <gtest/gtest.h>

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "gameplay/camera_controller.h"
#include "gameplay/coordinate_utility.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "support/frame_driver.h"

namespace {

// Takes one manager type through registration, duplication, destruction and replacement. The frame
// driver is reset at both ends because T::Instance is static and shared by whatever runs next.
template <class T>
void ExpectSingleton(const char* name) {
    SCOPED_TRACE(name);
    FrameDriver::Reset();
    T* first = Scene::Get().CreateObject("first")->AddComponent<T>();
    EXPECT_EQ(T::Instance.get(), first);
    GameObject* second = Scene::Get().CreateObject("second");
    second->AddComponent<T>();
    // The duplicate is only marked at this point and goes at the flush. Checking Instance again
    // afterwards shows that its teardown does not clear the entry held by first.
    EXPECT_TRUE(second->isPendingDestroy());
    Scene::Get().FlushDestroyed();
    EXPECT_EQ(T::Instance.get(), first);
    // Destroyed at once, without a flush, so the entry has to be free before next is added.
    DestroyImmediate(&first->gameObject());
    T* next = Scene::Get().CreateObject("next")->AddComponent<T>();
    EXPECT_EQ(T::Instance.get(), next);
    FrameDriver::Reset();
}

TEST(RoundManagers, EachRegistersAsTheOneInstance) {
    ExpectSingleton<StageDisplayMng>("StageDisplayMng");
    ExpectSingleton<Object2DMng>("Object2DMng");
    ExpectSingleton<CameraController>("CameraController");
    ExpectSingleton<CoordinateUtility>("CoordinateUtility");
    ExpectSingleton<AdNetworkMng>("AdNetworkMng");
    ExpectSingleton<AdsMovieMng>("AdsMovieMng");
    ExpectSingleton<MenuDisplayMng>("MenuDisplayMng");
}

}  // namespace
