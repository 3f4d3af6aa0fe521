/*
 * Checks how DataLoader fills the two sound players and CommonDataMng from the preferences store,
 * and how it counts a login. A test puts values into an in-memory store, through SaveMng or as raw
 * text, runs Load and then looks at the players, the records and the log. Scene, current store and
 * clock are global, so the fixture sets them up and puts them back. The log is shared as well:
 * TakeLines hands over the lines gathered so far and empties it, so tests call it just before Load
 * to count only what loading wrote.
 */
#include "menu/data_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "core/consts.h"
#include "core/save_mng.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/storage/prefs_store.h"

namespace {

using F = Consts::FruitsType;

const DateTime NOW = DateTime::FromCivil(2024, 6, 10, 9, 15, 0);

class DataLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::Get().Clear();
        store.OpenInMemory();
        PrefsStore::SetCurrent(&store);
        Clock::SetFixedNow(NOW);
        data = Scene::Get().CreateObject("CommonDataMng")->AddComponent<CommonDataMng>();
        bgm = Scene::Get().CreateObject("BGMManager")->AddComponent<BGMManager>();
        se = Scene::Get().CreateObject("SEManager")->AddComponent<SEManager>();
        se->Init();
        bgm->Init();
        // Drops what building the managers may have logged, so it isn't counted as the loader's.
        Debug::TakeLines();
    }
    // The scene is cleared while the store is still current. The pointer is reset because `store`
    // is destroyed with the fixture.
    void TearDown() override {
        Scene::Get().Clear();
        PrefsStore::SetCurrent(nullptr);
        Clock::ClearFixedNow();
    }

    // Counts lines, not hits: a line that holds the text twice counts once.
    static size_t Count(const std::vector<std::string>& lines, std::string_view needle) {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        }));
    }
    // A vector keeps the map's order, so comparing it checks the order of the kinds too.
    static std::vector<F> UnlockedKinds(const UnLockInfo& info) {
        std::vector<F> out;
        for (auto& [kind, on] : info.dinosaurUnlockDic.Entries())
            if (on) out.push_back(kind);
        return out;
    }

    PrefsStore store;
    // The scene owns this object and the two players. A test that destroys one must not use its
    // pointer afterwards.
    CommonDataMng* data = nullptr;
    BGMManager* bgm = nullptr;
    SEManager* se = nullptr;
};

// The user id is left out on purpose: an id already in memory survives a load, so it may differ
// while everything checked here is back to its default.
void ExpectDefaultRecords(const CommonDataMng& d) {
    EXPECT_EQ(d._settingInfo.fruitsRotation, Consts::FruitsRotationType::LongPress);
    EXPECT_EQ(d._user_name, "");
    EXPECT_EQ(d.bestScore, 0u);
    EXPECT_TRUE(d.myScoreRecordDic.empty());
    EXPECT_EQ(d.fruitsNumInfo.restPlayNum, 0);
    EXPECT_EQ(d.unlockInfo.challengeCnt, 0);
    EXPECT_EQ(d.unlockInfo.continuousLoginCnt, 0);
    EXPECT_EQ(d.unlockInfo.dinosaurUnlockDic, UnLockInfo::DefaultUnlockDic());
    EXPECT_EQ(d._adsInfo.lastInterstitialTime, DateTime::MinValue());
    EXPECT_EQ(d._adsInfo.lastBannerTime, DateTime::MinValue());
    EXPECT_EQ(d._adsInfo.lastAppOpendTime, DateTime::MinValue());
}

TEST_F(DataLoaderTest, FreshStoreGivesDefaultsAndWritesNothing) {
    DataLoader().Load();
    EXPECT_FALSE(bgm->IsMute());
    EXPECT_FLOAT_EQ(bgm->GetVolumn(), 0.5f);
    // With nothing stored, the volume before muting stays 0 even though the player falls back to
    // 0.5.
    EXPECT_FLOAT_EQ(bgm->PreMuteVol(), 0.0f);
    EXPECT_FALSE(se->IsMute());
    EXPECT_FLOAT_EQ(se->GetVolumn(), 0.5f);
    EXPECT_FLOAT_EQ(se->PreMuteVol(), 0.0f);
    ASSERT_NE(bgm->Source(), nullptr);
    // The volume has to reach the audio source as well, not only the manager's own value.
    EXPECT_FLOAT_EQ(bgm->Source()->Volume(), 0.5f);
    EXPECT_EQ(data->_user_id, 0u);
    ExpectDefaultRecords(*data);
    // Loading only reads. The defaults it fills in are not written back.
    EXPECT_TRUE(store.Keys().empty());
    auto lines = Debug::TakeLines();
    EXPECT_EQ(Count(lines, "Load BGMManager.Instance.IsMuteFalse, False"), 1u);
    EXPECT_EQ(Count(lines, "warning: "), 0u);
}

TEST_F(DataLoaderTest, StoredValuesReachPlayersAndRecords) {
    // The values differ from the defaults, so each one found later must have come from the store.
    // Only the music is stored as muted, which shows that the two mute settings are read
    // separately.
    SaveMng::Save(Consts::SAVE_SETTING_BGM_MUTE, true);
    SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, 0.25f);
    SaveMng::Save(Consts::SAVE_SETTING_SE_VOLUME, 0.75f);
    SaveMng::SaveClass(Consts::SAVE_SETTING_INFO, SettingInfo{Consts::FruitsRotationType::degrees});
    SaveMng::Save(Consts::SAVE_USER_ID, uint32_t(4'000'000'000u));  // above the signed range
    SaveMng::Save(Consts::SAVE_USER_NAME, "Mika");
    SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t(9'999'999));
    ScoreRecordDic map;
    // The keys are set out of order and with gaps, and the map has to come back just so. Its
    // highest score equals the stored best, so the best needs no correction.
    map.Set(3, {NOW.AddDays(-2), 120});
    map.Set(1, {NOW, 9'999'999u});
    SaveMng::SaveDict(Consts::SAVE_MY_RECORD_LIST, map);
    SaveMng::SaveClass(Consts::SAVE_CHANGE_BLOCK_NUM_INFO, ChangeFruitsNumInfo{4});
    UnLockInfo unlock;
    unlock.challengeCnt = 12;
    unlock.continuousLoginCnt = 2;
    unlock.lastLoginDate = NOW.AddDays(-1);
    unlock.dinosaurUnlockDic.Set(F::Grapes, true);
    SaveMng::SaveClass(Consts::SAVE_UNLOCK_INFO, unlock);
    AdsInfo ads;
    ads.lastBannerTime = NOW.AddSeconds(-90);
    SaveMng::SaveClass(Consts::SAVE_ADS_INFO, ads);
    Debug::TakeLines();

    DataLoader().Load();

    EXPECT_TRUE(bgm->IsMute());
    EXPECT_TRUE(bgm->Source()->Mute());
    // Muting does not touch the volume: a muted player still reports its 0.25.
    EXPECT_FLOAT_EQ(bgm->GetVolumn(), 0.25f);
    EXPECT_FLOAT_EQ(bgm->PreMuteVol(), 0.25f);
    EXPECT_FALSE(se->IsMute());
    EXPECT_FLOAT_EQ(se->GetVolumn(), 0.75f);
    EXPECT_FLOAT_EQ(se->PreMuteVol(), 0.75f);
    EXPECT_EQ(data->_settingInfo.fruitsRotation, Consts::FruitsRotationType::degrees);
    EXPECT_EQ(data->_user_id, 4'000'000'000u);
    EXPECT_EQ(data->_user_name, "Mika");
    EXPECT_EQ(data->bestScore, 9'999'999u);
    EXPECT_EQ(data->myScoreRecordDic, map);
    EXPECT_EQ(data->fruitsNumInfo.restPlayNum, 4);
    EXPECT_EQ(data->unlockInfo.challengeCnt, 12);
    // The last login was yesterday, yet the count stays at 2. Load only restores the record;
    // adding a day is left to CountLogin.
    EXPECT_EQ(data->unlockInfo.continuousLoginCnt, 2);
    EXPECT_EQ(data->unlockInfo.lastLoginDate, NOW.AddDays(-1));
    // Grapes shows up in its place between Cherry and Persimmon, not at the end, because unlocking
    // it only changed the flag of an existing entry.
    EXPECT_EQ(UnlockedKinds(data->unlockInfo),
              (std::vector<F>{F::Apple, F::Cherry, F::Grapes, F::Persimmon, F::Pineapple}));
    EXPECT_EQ(data->_adsInfo.lastBannerTime, NOW.AddSeconds(-90));
    EXPECT_EQ(Count(Debug::TakeLines(), "Load BGMManager.Instance.IsMuteTrue, True"), 1u);
}

TEST_F(DataLoaderTest, BestIsNeverShownBelowTheBestRecord) {
    struct Case {
        const char* storedBest;  // nullptr: absent
        uint32_t shown;
        bool warned;
    };
    // The best record is 2064. A stored 2063 is one short, so it is raised and a warning is
    // logged; an equal 2064 is fine. A higher 5000 is kept, since the best may lie above all the
    // records.
    const Case cases[] = {
        {nullptr, 2064, true}, {"0", 2064, true},     {"2063", 2064, true},
        {"2064", 2064, false}, {"5000", 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedBest ? c.storedBest : "(absent)");
        // The managers live through the whole loop, so each load also has to replace what the case
        // before left in memory.
        SaveMng::DeleteAll();
        if (c.storedBest) SaveMng::Save(Consts::SAVE_BEST_SCORE, std::string_view(c.storedBest));
        ScoreRecordDic map;
        map.Set(0, {NOW.AddDays(-3), 900});
        // The highest score is neither the first entry nor the newest, so the loader can't get by
        // with looking at one end of the map.
        map.Set(1, {NOW.AddDays(-1), 2064});
        map.Set(2, {NOW, 15});
        SaveMng::SaveDict(Consts::SAVE_MY_RECORD_LIST, map);
        Debug::TakeLines();
        DataLoader().Load();
        EXPECT_EQ(data->bestScore, c.shown);
        EXPECT_EQ(Count(Debug::TakeLines(), "is below the best record 2064"), c.warned ? 1u : 0u);
    }
}

TEST_F(DataLoaderTest, StoredVolumeToPlayingVolumeAndVolumeBeforeMuting) {
    struct Case {
        const char* stored;  // nullptr: absent
        float volume;
        float preMute;
        bool logged;
    };
    // 1 is still a valid volume. A stored 0 plays at 0.5 like an absent value and is not logged,
    // while -0.2 and 1.5 give the same result with a log line. The volume before muting follows
    // the stored value only where that value is used.
    const Case cases[] = {
        {nullptr, 0.5f, 0.0f, false}, {"0", 0.5f, 0.0f, false},   {"0.3", 0.3f, 0.3f, false},
        {"1", 1.0f, 1.0f, false},     {"-0.2", 0.5f, 0.0f, true}, {"1.5", 0.5f, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // Bad values come after good ones in the table, so a load that merely skipped them would
        // leave the 1.0 of the case before and fail.
        store.DeleteAll();
        if (c.stored) {
            store.SetString(Consts::SAVE_SETTING_BGM_VOLUME, c.stored);
            store.SetString(Consts::SAVE_SETTING_SE_VOLUME, c.stored);
        }
        Debug::TakeLines();
        DataLoader().Load();
        EXPECT_FLOAT_EQ(bgm->GetVolumn(), c.volume);
        EXPECT_FLOAT_EQ(bgm->PreMuteVol(), c.preMute);
        EXPECT_FLOAT_EQ(se->GetVolumn(), c.volume);
        EXPECT_FLOAT_EQ(se->PreMuteVol(), c.preMute);
        // Both players get the same text, so one bad value gives two lines.
        EXPECT_EQ(Count(Debug::TakeLines(), "out of range"), c.logged ? 2u : 0u);
    }
}

TEST_F(DataLoaderTest, RegisteredIdInMemoryIsKept) {
    SaveMng::Save(Consts::SAVE_USER_ID, uint32_t(99));
    // An id other than 0 counts as registered and wins over the stored 99. Once it is 0, the next
    // load takes the stored one.
    data->_user_id = 7;
    DataLoader().Load();
    EXPECT_EQ(data->_user_id, 7u);

    data->_user_id = 0;
    DataLoader().Load();
    EXPECT_EQ(data->_user_id, 99u);
}

TEST_F(DataLoaderTest, DamagedValuesGiveTheirDefaultsWithOneLineEach) {
    struct Damage {
        std::string_view key;
        const char* text;
    };
    // The numbers fail by range: an unsigned id can't be -1, and 4294967296 is one more than a
    // uint32_t can hold.
    const Damage damaged[] = {
        {Consts::SAVE_SETTING_BGM_VOLUME, "loud"},
        {Consts::SAVE_SETTING_SE_VOLUME, "7"},  // parses, but no volume is above 1
        {Consts::SAVE_SETTING_INFO, "AAEAAAD/////"},
        {Consts::SAVE_USER_ID, "-1"},
        {Consts::SAVE_BEST_SCORE, "4294967296"},
        {Consts::SAVE_MY_RECORD_LIST, "not base64 at all!"},
        {Consts::SAVE_CHANGE_BLOCK_NUM_INFO, "AAAA"},
        {Consts::SAVE_UNLOCK_INFO, "////////"},
        {Consts::SAVE_ADS_INFO, "QUJD"},
    };
    // SetString puts the text in as it is. SaveMng would write well-formed values.
    for (const auto& d : damaged) store.SetString(d.key, d.text);
    Debug::TakeLines();

    DataLoader().Load();

    EXPECT_FLOAT_EQ(bgm->GetVolumn(), 0.5f);
    EXPECT_FLOAT_EQ(bgm->PreMuteVol(), 0.0f);
    EXPECT_FLOAT_EQ(se->GetVolumn(), 0.5f);
    EXPECT_FLOAT_EQ(se->PreMuteVol(), 0.0f);
    EXPECT_EQ(data->_user_id, 0u);
    ExpectDefaultRecords(*data);
    auto lines = Debug::TakeLines();
    for (const auto& d : damaged) {
        SCOPED_TRACE(std::string(d.key));
        EXPECT_EQ(Count(lines, std::string(d.key)), 1u);
    }
    // Together with the check per key, this rules out any further warning. The damaged record map
    // loads as empty, so the default best of 0 is not below any record and adds no line.
    EXPECT_EQ(Count(lines, "warning: "), std::size(damaged));
    // Nothing stored was thrown away.
    for (const auto& d : damaged) EXPECT_EQ(store.GetString(d.key), d.text);
}

TEST_F(DataLoaderTest, AfterDeleteAllRecordsGoBackToDefaults) {
    SaveMng::Save(Consts::SAVE_USER_ID, uint32_t(55));
    SaveMng::Save(Consts::SAVE_SETTING_SE_MUTE, true);
    SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t(800));
    DataLoader().Load();
    // Changed in memory after the first load, so the second one has to reset these fields actively
    // and not just find nothing to read.
    data->myScoreRecordDic.Set(0, {NOW, 800});
    data->unlockInfo.dinosaurUnlockDic.Set(F::Melon, true);
    // Load has no part in these two fields, so they must come through the second load as they are.
    data->_language = "ja";
    data->_clearNum = 3;
    ASSERT_EQ(data->_user_id, 55u);
    ASSERT_TRUE(se->IsMute());

    SaveMng::DeleteAll();
    DataLoader().Load();

    EXPECT_FALSE(se->IsMute());
    EXPECT_FLOAT_EQ(se->GetVolumn(), 0.5f);
    ExpectDefaultRecords(*data);
    EXPECT_EQ(data->_user_id, 55u);  // for the rest of the run
    EXPECT_EQ(data->_language, "ja");
    EXPECT_EQ(data->_clearNum, 3);
    EXPECT_TRUE(store.Keys().empty());
}

TEST_F(DataLoaderTest, MissingPlayersAreSkippedAndRecordsStillLoad) {
    // Only the music player is gone. The loader has to warn once and still go on to the sound
    // effects and the records.
    Scene::Get().DestroyImmediate(&bgm->gameObject());
    SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t(321));
    DataLoader().Load();
    EXPECT_EQ(data->bestScore, 321u);
    EXPECT_FLOAT_EQ(se->GetVolumn(), 0.5f);
    EXPECT_EQ(Count(Debug::TakeLines(), "warning: DataLoader: no BGMManager"), 1u);
}

TEST_F(DataLoaderTest, WithoutGlobalStateNothingBreaks) {
    // `data` must not be used after this. Load and CountLogin both run without it, and between
    // them the error may appear only once.
    Scene::Get().DestroyImmediate(&data->gameObject());
    DataLoader().Load();
    DataLoader().CountLogin();
    EXPECT_EQ(Count(Debug::TakeLines(), "error: DataLoader: no CommonDataMng"), 1u);
}

TEST_F(DataLoaderTest, CountLoginUpdatesAndStoresTheUnlockRecord) {
    UnLockInfo unlock;
    // That is 8:15 the day before, 25 hours ago. It still counts as yesterday because calendar
    // days are compared, not hours, so the count goes from 2 to 3.
    unlock.lastLoginDate = NOW.AddDays(-1).AddSeconds(-3600);
    unlock.continuousLoginCnt = 2;
    SaveMng::SaveClass(Consts::SAVE_UNLOCK_INFO, unlock);

    DataLoader loader;
    loader.Load();
    loader.CountLogin();
    EXPECT_EQ(data->unlockInfo.continuousLoginCnt, 3);

    // A second start the same day keeps the stored count.
    data->unlockInfo = UnLockInfo{};
    // The record in memory was just reset, so a count of 3 can only come from the store, which
    // proves that CountLogin saved it.
    loader.Load();
    EXPECT_EQ(data->unlockInfo.continuousLoginCnt, 3);
    EXPECT_EQ(data->unlockInfo.lastLoginDate, NOW);
    // The stored last login is now today, so counting again must leave the 3 alone.
    loader.CountLogin();
    EXPECT_EQ(SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO).continuousLoginCnt, 3);
}

}  // namespace
