// The round's rank pill, in the real game scene against a canned server: it
// shows today's rank once the server has told it and stays hidden before,
// offline, without an id, without a round today and when the answer fails.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/consts.h"
#include "core/save_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "online/request_data_mng.h"
#include "platform/net/reachability.h"
#include "support/auto_player.h"
#include "support/tiny_http_server.h"

namespace {

TEST(RankPillTest, ShowsTodaysRankOnceKnownAndIsHiddenBefore) {
    const std::string RANKED = R"({"todayMyDataCnt":2,"myRank":7,"total":40})";
    struct Case {
        const char* what;
        bool online;
        uint32_t id;
        TinyHttpServer::Response answer;
        bool shown;
    };
    const Case cases[] = {
        {"ranked seventh", true, 42, {200, RANKED, {}}, true},
        {"offline", false, 42, {200, RANKED, {}}, false},
        {"no id yet", true, 0, {200, RANKED, {}}, false},
        {"no round today", true, 42, {200, R"({"todayMyDataCnt":0,"myRank":0,"total":40})", {}}, false},
        {"the store is down", true, 42, {503, "storage unavailable\n", {}}, false},
        {"our id names someone else now", true, 42, {403, "wrong secret\n", {}}, false},
    };
    ASSERT_TRUE(HeadlessGame::Init());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TinyHttpServer server(c.answer);
        HeadlessGame::StartHome(7, {}, [&] {
            if (c.id == 0) return;
            SaveMng::Save(Consts::SAVE_USER_ID, c.id);
            SaveMng::Save(Consts::SAVE_USER_SECRET, "5ec2e75ec2e75ec2e75ec2e75ec2e7aa");
        });
        Reachability::Configure(*ServerAddress::Parse(server.url()), !c.online);
        RequestDataMng::Instance->_serverAddress = server.url() + "/myapp/app004/v1/";
        MenuDisplayMng::Instance->OnClickHomeStart();
        HeadlessGame::Frames(1);
        StageDisplayMng* stage = HeadlessGame::Stage();
        ASSERT_NE(stage, nullptr);
        EXPECT_FALSE(stage->rankRoot->activeSelf()) << "hidden until the server answered";
        // Without a way to ask, nothing is asked; otherwise until the answer came.
        int answered = RequestDataMng::Instance->cnt + (c.online && c.id != 0 ? 1 : 0);
        for (auto start = std::chrono::steady_clock::now();
             RequestDataMng::Instance->cnt < answered &&
             std::chrono::steady_clock::now() - start < std::chrono::seconds(5);) {
            HeadlessGame::Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        HeadlessGame::Frames(2);
        EXPECT_EQ(stage->rankRoot->activeSelf(), c.shown);
        if (c.shown) {
            EXPECT_EQ(stage->textRank->text, "7");
        }
    }
    HeadlessGame::Stop();
    Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:9"), true);
}

}  // namespace
