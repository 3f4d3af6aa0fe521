/*
 * Checks which component a Manager type takes as its single instance when several are created or
 * the holder goes away. Each component registers from OnCreate; the first is accepted, and a later
 * one is refused and has its whole object marked for destruction. The place becomes free only once
 * the holder is really gone, not while it merely waits for the end of the frame.
 */
#include <gtest/gtest.h>

#include "core/manager.h"
#include "platform/scene/scene.h"

namespace {

class SomeMng : public Component, public Manager<SomeMng> {
public:
    // Keeps the answer of RegisterInstance, so a refusal can still be read from a component that
    // is waiting to be destroyed.
    bool registered = false;
    void OnCreate() override { registered = RegisterInstance(this); }
};

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Scene::Get().Clear(); }
    void TearDown() override { Scene::Get().Clear(); }
};

TEST_F(ManagerTest, SecondInstanceDestroysItsOwnObject) {
    SomeMng* first = Scene::Get().CreateObject("first")->AddComponent<SomeMng>();
    GameObject* secondObj = Scene::Get().CreateObject("second");
    SomeMng* second = secondObj->AddComponent<SomeMng>();
    EXPECT_TRUE(first->registered);
    EXPECT_FALSE(second->registered);
    EXPECT_EQ(SomeMng::Instance.get(), first);
    EXPECT_TRUE(secondObj->isPendingDestroy());
    // Carries out the pending destruction; losing the refused component must not disturb Instance.
    Scene::Get().FlushDestroyed();
    EXPECT_EQ(SomeMng::Instance.get(), first);
}

TEST_F(ManagerTest, DestroyedInstanceCountsAsNoneAndTheNextTakesOver) {
    GameObject* firstObj = Scene::Get().CreateObject("first");
    firstObj->AddComponent<SomeMng>();
    DestroyImmediate(firstObj);
    EXPECT_FALSE(SomeMng::Instance);  // never cleared, but resolves to none
    SomeMng* next = Scene::Get().CreateObject("next")->AddComponent<SomeMng>();
    EXPECT_TRUE(next->registered);
    EXPECT_EQ(SomeMng::Instance.get(), next);
}

TEST_F(ManagerTest, PendingDestroyedInstanceStillCounts) {
    GameObject* firstObj = Scene::Get().CreateObject("first");
    SomeMng* first = firstObj->AddComponent<SomeMng>();
    Destroy(firstObj);  // until the end of the frame it is still there
    SomeMng* second = Scene::Get().CreateObject("second")->AddComponent<SomeMng>();
    EXPECT_FALSE(second->registered);
    EXPECT_EQ(SomeMng::Instance.get(), first);
}

}  // namespace
