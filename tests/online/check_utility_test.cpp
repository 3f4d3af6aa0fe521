/*
 * Switches one server between reachable and unreachable and checks that both network queries
 * follow: Wifi and true, then NoConnect and false.
 */
#include "online/check_utility.h"

#include <gtest/gtest.h>

#include "platform/net/reachability.h"

namespace {

TEST(CheckUtilityTest, ConnectedExactlyWhenTheServerIsReachable) {
    Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:8080"), false);
    EXPECT_EQ(CheckUtility::GetNetworkConnectStatus(), Consts::NetworkConnectCode::Wifi);
    EXPECT_TRUE(CheckUtility::CheckNetworkConnect());
    // The address stays the same, so the flag alone changes the answer.
    Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:8080"), true);
    EXPECT_EQ(CheckUtility::GetNetworkConnectStatus(), Consts::NetworkConnectCode::NoConnect);
    EXPECT_FALSE(CheckUtility::CheckNetworkConnect());
}

}  // namespace
