/*
 * Checks what SaveMng writes to a PrefsStore and what it reads back, including damaged text and
 * saves that fail for lack of disk space. The tests act through SaveMng's static calls, which work
 * on the store last given to PrefsStore::SetCurrent, then compare the stored text, the loaded
 * value and the lines taken from Debug. That log is shared and taking its lines empties it, so a
 * test drains it before the step whose lines it wants to count. The second fixture keeps its store
 * in a directory, so another PrefsStore can confirm what reached the disk.
 */
#include "core/save_mng.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "platform/scene/log.h"
#include "platform/storage/prefs_store.h"
#include "support/temp_dir.h"

namespace {

using FruitsRotationType = Consts::FruitsRotationType;
using FruitsType = Consts::FruitsType;

// Takes the lines out of the log as it counts, so a second call for another needle sees only what
// was logged in between. Each comparison adds 0 or 1: a line holding the needle twice still counts
// once.
int CountLines(std::string_view needle) {
    int n = 0;
    for (const auto& l : Debug::TakeLines()) n += l.find(needle) != std::string::npos;
    return n;
}

// Each test gets its own empty store as the current one.
class SaveMngTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrefsStore::SetCurrent(&store);
        // Drops lines left by earlier tests, which would otherwise be counted here.
        Debug::TakeLines();
    }
    // The store is a member of the fixture and dies with it, so the current-store pointer is
    // cleared first.
    void TearDown() override { PrefsStore::SetCurrent(nullptr); }

    // The marker keeps a missing key apart from a key stored with empty text, which comes back as
    // "".
    std::string Raw(std::string_view key) { return store.GetString(key, "<absent>"); }
    static int LinesWith(std::string_view needle) { return CountLines(needle); }

    PrefsStore store;
};

TEST_F(SaveMngTest, StoredTextOfEachKind) {
    SaveMng::Save("int", int32_t{-42});
    SaveMng::Save("best", uint32_t{9'999'999});
    SaveMng::Save("half", 0.5f);
    SaveMng::Save("one", 1.0f);
    // The text is the short form that reads back to the same float, not the longer expansion
    // 0.100000001.
    SaveMng::Save("tenth", 0.1f);
    SaveMng::Save("text", "ゆうき");  // a literal must not turn into a bool
    SaveMng::Save("yes", true);
    SaveMng::Save("no", false);
    SaveMng::SaveEnum("rot", FruitsRotationType::LongPress);
    EXPECT_EQ(Raw("int"), "-42");
    EXPECT_EQ(Raw("best"), "9999999");
    EXPECT_EQ(Raw("half"), "0.5");
    EXPECT_EQ(Raw("one"), "1");
    EXPECT_EQ(Raw("tenth"), "0.1");
    EXPECT_EQ(Raw("text"), "ゆうき");
    EXPECT_EQ(Raw("yes"), "True");
    EXPECT_EQ(Raw("no"), "");
    EXPECT_EQ(Raw("rot"), "LongPress");
}

TEST_F(SaveMngTest, ReadingStoredText) {
    // Stored text (nullptr: key absent) read with a default; `logs` marks text
    // that is damage, which costs one line naming the key.
    struct Case {
        const char* stored;
        // Run later by the loop below. The lambdas capture k by reference, so k has to outlive the
        // table.
        std::function<void()> check;
        bool logs;
    };
    auto k = "key";
    // Defaults are chosen to differ from the value expected of readable text, so a result shows
    // whether it came from the store or from the default. Limits are probed from both sides:
    // 2147483648 is one above INT32_MAX, so a signed load gives 7 and logs, while an unsigned load
    // accepts it. A bool behaves differently from the numbers: "1" logs but gives false, not the
    // default true. For enumerations, 4294967296 is 2^32 and would turn into 0 if cut to 32 bits
    // before the check.
    const Case cases[] = {
        // Booleans: only "True" is true; empty reads as absent.
        {nullptr, [&] { EXPECT_TRUE(SaveMng::Load(k, true)); }, false},
        {"", [&] { EXPECT_TRUE(SaveMng::Load(k, true)); }, false},
        {"True", [&] { EXPECT_TRUE(SaveMng::Load(k, false)); }, false},
        {"true", [&] { EXPECT_FALSE(SaveMng::Load(k, true)); }, false},
        {"False", [&] { EXPECT_FALSE(SaveMng::Load(k, true)); }, false},
        {"1", [&] { EXPECT_FALSE(SaveMng::Load(k, true)); }, true},
        // Signed integers.
        {nullptr, [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 7); }, false},
        {"", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 7); }, false},
        {"-2147483648", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), INT32_MIN); }, false},
        {" 12 ", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 12); }, false},
        {"+12", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 12); }, false},
        {"2147483648", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 7); }, true},
        {"12abc", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 7); }, true},
        {"0.5", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 7); }, true},
        {"+-1", [&] { EXPECT_EQ(SaveMng::Load(k, int32_t{7}), 7); }, true},
        // Unsigned: best score and player id use the whole range.
        {"4294967295", [&] { EXPECT_EQ(SaveMng::Load(k, uint32_t{7}), UINT32_MAX); }, false},
        {"2147483648", [&] { EXPECT_EQ(SaveMng::Load(k, uint32_t{7}), 2147483648u); }, false},
        {"4294967296", [&] { EXPECT_EQ(SaveMng::Load(k, uint32_t{7}), 7u); }, true},
        {"-1", [&] { EXPECT_EQ(SaveMng::Load(k, uint32_t{7}), 7u); }, true},
        {"lots", [&] { EXPECT_EQ(SaveMng::Load(k, uint32_t{7}), 7u); }, true},
        // Floats: C-locale text, whatever the user's locale.
        {"0.5", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 0.5f); }, false},
        {"1", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 1.0f); }, false},
        {"1E-05", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 1e-5f); }, false},
        {"", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 9.0f); }, false},
        {"0,5", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 9.0f); }, true},
        {"NaN", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 9.0f); }, true},
        {"inf", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 9.0f); }, true},
        {"1e999", [&] { EXPECT_EQ(SaveMng::Load(k, 9.0f), 9.0f); }, true},
        // Text.
        {nullptr, [&] { EXPECT_EQ(SaveMng::Load(k, "dflt"), "dflt"); }, false},
        {"", [&] { EXPECT_EQ(SaveMng::Load(k, "dflt"), "dflt"); }, false},
        {"ja", [&] { EXPECT_EQ(SaveMng::Load(k, "dflt"), "ja"); }, false},
        // Enumerations: by name or by the number of a declared value.
        {"degrees",
         [&] { EXPECT_EQ(SaveMng::LoadEnum(k, FruitsRotationType::LongPress), FruitsRotationType::degrees); },
         false},
        {"0",
         [&] { EXPECT_EQ(SaveMng::LoadEnum(k, FruitsRotationType::LongPress), FruitsRotationType::degrees); },
         false},
        {"Watermelon", [&] { EXPECT_EQ(SaveMng::LoadEnum(k, FruitsType::Cherry), FruitsType::Watermelon); },
         false},
        {"", [&] { EXPECT_EQ(SaveMng::LoadEnum(k, FruitsType::Pear), FruitsType::Pear); }, false},
        {"longpress",
         [&] { EXPECT_EQ(SaveMng::LoadEnum(k, FruitsRotationType::degrees), FruitsRotationType::degrees); },
         true},
        {"11", [&] { EXPECT_EQ(SaveMng::LoadEnum(k, FruitsType::Pear), FruitsType::Pear); }, true},
        {"4294967296", [&] { EXPECT_EQ(SaveMng::LoadEnum(k, FruitsType::Pear), FruitsType::Pear); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::string("stored \"") + c.stored + "\"" : "absent");
        // Without this, a case with a null text would read what the previous case stored.
        store.DeleteAll();
        if (c.stored) store.SetString(k, c.stored);
        // Only lines written by the load itself may count, so the log is emptied after the store
        // has been prepared.
        Debug::TakeLines();
        c.check();
        // Checks both directions: damage gives exactly one line with the key, and readable or
        // absent text gives none.
        EXPECT_EQ(LinesWith(k), c.logs ? 1 : 0);
    }
}

TEST_F(SaveMngTest, EnumWarningLine) {
    store.SetString("save_setting_info", "Sideways");
    EXPECT_EQ(SaveMng::LoadEnum("save_setting_info", FruitsRotationType::LongPress),
              FruitsRotationType::LongPress);
    auto lines = Debug::TakeLines();
    // An ASSERT, because the next check reads lines[0] and must not run on an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].find("Failed to parse Enum value for key save_setting_info: ") != std::string::npos)
        << lines[0];
}

// The loads use defaults (1, 1 and 42) that are not among the saved values, so a load that fell
// back to its default cannot pass as a round trip.
TEST_F(SaveMngTest, NumbersRoundTripOverTheirRange) {
    // 2147483647 and 2147483648 lie on either side of the sign bit, which would expose a detour
    // through a signed 32-bit integer.
    for (uint32_t v : {0u, 9'999'999u, 2'147'483'647u, 2'147'483'648u, 4'294'967'295u}) {
        SaveMng::Save("u", v);
        EXPECT_EQ(SaveMng::Load("u", uint32_t{1}), v);
    }
    for (int32_t v : {INT32_MIN, -1, 0, 9'999'999, INT32_MAX}) {
        SaveMng::Save("i", v);
        EXPECT_EQ(SaveMng::Load("i", int32_t{1}), v);
    }
    // Compared exactly, not within a tolerance. 1/3 needs nine significant digits to survive as
    // text, and denorm_min fails if the reader treats subnormal numbers as underflow.
    for (float v : {0.0f, 0.5f, 1.0f, 0.1f, 1.0f / 3.0f, 1e-7f, 123456.789f, -2.5f,
                    std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()}) {
        SaveMng::Save("f", v);
        EXPECT_EQ(SaveMng::Load("f", 42.0f), v) << Raw("f");
    }
    SaveMng::Save("b", false);
    EXPECT_TRUE(SaveMng::Load("b", true));  // false is stored as empty text, which reads as absent
}

TEST_F(SaveMngTest, Records) {
    // Absent: the record's own defaults, not an empty value.
    EXPECT_EQ(SaveMng::LoadClass<SettingInfo>("save_setting_info").fruitsRotation,
              FruitsRotationType::LongPress);
    EXPECT_EQ(SaveMng::LoadClass<UnLockInfo>("save_unlock_info").dinosaurUnlockDic,
              UnLockInfo::DefaultUnlockDic());
    EXPECT_TRUE(SaveMng::LoadDict<ScoreRecordDic>("save_my_record_list").empty());
    // Absent records are not damage: the three loads above must stay silent, without even the
    // "LoadClass: " line that a stored record produces.
    EXPECT_TRUE(Debug::TakeLines().empty());

    SettingInfo s;
    s.fruitsRotation = FruitsRotationType::degrees;
    SaveMng::SaveClass("save_setting_info", s);
    std::string stored = Raw("save_setting_info");
    auto lines = Debug::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "serializedValue: " + stored);
    // Serialize returns the same text that SaveClass stored. It logs nothing itself, since the
    // check after the next load still finds just one line.
    EXPECT_EQ(SaveMng::Serialize(s), stored);

    EXPECT_EQ(SaveMng::LoadClass<SettingInfo>("save_setting_info").fruitsRotation,
              FruitsRotationType::degrees);
    lines = Debug::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "LoadClass: " + stored);

    ScoreRecordDic scores;
    scores.Set(1, {DateTime{}, 9'999'999u});
    SaveMng::SaveDict("save_my_record_list", scores);
    EXPECT_TRUE(Debug::TakeLines().empty());  // dictionaries are saved without a line
    EXPECT_EQ(SaveMng::LoadDict<ScoreRecordDic>("save_my_record_list").size(), 1u);
}

TEST_F(SaveMngTest, DamagedRecordGivesItsDefault) {
    using ::testing::AllOf;
    using ::testing::ElementsAre;
    using ::testing::HasSubstr;
    // Besides LoadClass's own line, a damaged record costs one line that names
    // the key and why its text does not decode.
    auto failure = [](std::string_view key, std::string_view type) {
        return AllOf(HasSubstr("stored value of " + std::string(key) + " is not a valid record (" +
                               std::string(type) + ": "),
                     HasSubstr("); using the default"));
    };
    for (const char* text :
         {"", "not base64 at all!", "AAAA", "////////////////", "AAEAAAD/////AQAAAAAAAAAMAgAAAA=="}) {
        SCOPED_TRACE(text);
        // LoadClass logs the raw text before it decodes, so this line comes first even when
        // decoding fails.
        const std::string loadClassLine = "LoadClass: " + std::string(text);
        store.SetString("save_change_block_num_info", text);
        store.SetString("save_unlock_info", text);
        store.SetString("save_my_record_list", text);
        Debug::TakeLines();
        EXPECT_EQ(SaveMng::LoadClass<ChangeFruitsNumInfo>("save_change_block_num_info").restPlayNum, 0);
        // ElementsAre fixes the number of lines and their order, so an extra warning fails the
        // test too.
        EXPECT_THAT(Debug::TakeLines(),
                    ElementsAre(loadClassLine, failure("save_change_block_num_info", "ChangeFruitsNumInfo")));
        UnLockInfo unlock = SaveMng::LoadClass<UnLockInfo>("save_unlock_info");
        // The fallback is the record's own default, whose unlock dictionary is filled in, not an
        // empty or half-decoded object.
        EXPECT_EQ(unlock.dinosaurUnlockDic, UnLockInfo::DefaultUnlockDic());
        EXPECT_EQ(unlock.challengeCnt, 0);
        EXPECT_THAT(Debug::TakeLines(),
                    ElementsAre(loadClassLine, failure("save_unlock_info", "UnLockInfo")));
        EXPECT_TRUE(SaveMng::LoadDict<ScoreRecordDic>("save_my_record_list").empty());
        // LoadDict has no line of its own, so the failure is the only one expected here.
        EXPECT_THAT(Debug::TakeLines(), ElementsAre(failure("save_my_record_list", "ScoreRecordDic")));
    }
    store.SetString("save_unlock_info", "not base64 at all!");
    SaveMng::LoadClass<UnLockInfo>("save_unlock_info");
    // Uses back() because the "LoadClass: " line precedes the warning.
    EXPECT_EQ(Debug::TakeLines().back(),
              "warning: SaveMng: stored value of save_unlock_info is not a valid record (UnLockInfo: the "
              "stored text is not Base64); using the default");

    // Called directly, Deserialize has no key to report, so its message names only the type.
    EXPECT_EQ(SaveMng::Deserialize<AdsInfo>("AAAA").lastBannerTime, DateTime::MinValue());
    EXPECT_THAT(Debug::TakeLines(), ElementsAre(HasSubstr("Deserialize failed (AdsInfo: ")));
}

// Covers a number, a bool and a record, then checks the store itself as well as the loads, since a
// load that gives its default does not prove that the key is gone.
TEST_F(SaveMngTest, DeleteAllLeavesNoKey) {
    SaveMng::Save("save_best_score", uint32_t{12});
    SaveMng::Save("save_setting_bgm_mute", true);
    SaveMng::SaveClass("save_setting_info", SettingInfo{});
    SaveMng::DeleteAll();
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_FALSE(SaveMng::HasKey("save_setting_info"));
    EXPECT_EQ(SaveMng::Load("save_best_score", uint32_t{0}), 0u);
    EXPECT_FALSE(SaveMng::Load("save_setting_bgm_mute", false));
    EXPECT_EQ(SaveMng::LoadAndDecryptValue("save_best_score"), "");
}

}  // namespace

// Saves on a store on disk, whose free space the test decides.
class SaveMngOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a store
        // that did not open.
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(store.Open(dir.path().string()));
        PrefsStore::SetCurrent(&store);
        Debug::TakeLines();
    }
    void TearDown() override {
        // The simulated space is static and applies to every PrefsStore, so it must be lifted here
        // or later tests would inherit a full disk.
        PrefsStore::SimulateFreeSpace(PrefsStore::UNLIMITED);
        // Has to come before SetCurrent(nullptr), because it works on the current store.
        SaveMng::DeleteAll();  // no change left waiting for the next test
        PrefsStore::SetCurrent(nullptr);
    }
    // Another copy of the game on the same data directory.
    std::string OtherCopyReads(std::string_view key) {
        PrefsStore other;
        EXPECT_TRUE(other.Open(dir.path().string()));
        return other.GetString(key, "<absent>");
    }
    // The returned change loads the count when it runs, not when it is created, so a retry adds to
    // whatever is stored by then. The key is captured by value because the change may wait long
    // after this call returns.
    static SaveMng::Change AddOne(std::string key) {
        return [key] { SaveMng::Save(key, SaveMng::Load(key, int32_t(0)) + 1); };
    }

    // Declared before the store, so it is destroyed after it and the directory outlives its user.
    TempDir dir{"orchard-savemng"};
    PrefsStore store;
};

TEST_F(SaveMngOnDiskTest, FailedSavesRunAgainInOrderAtTheNextSave) {
    SaveMng::Save("name", "Ann");
    PrefsStore::SimulateFreeSpace(0);
    SaveMng::Save("name", "Bea");
    EXPECT_FALSE(SaveMng::Transact(AddOne("rounds")));
    SaveMng::Save("name", "Cai");
    // The three waiting changes are the two names and the first round.
    EXPECT_EQ(SaveMng::PendingChanges(), 3u);
    EXPECT_EQ(OtherCopyReads("name"), "Ann");

    // Meanwhile another copy counts rounds too: the retried change builds on it.
    {
        PrefsStore other;
        ASSERT_TRUE(other.Open(dir.path().string()));
        // The limit would stop the other copy as well, so it is lifted for this one write and then
        // set again.
        PrefsStore::SimulateFreeSpace(PrefsStore::UNLIMITED);
        other.SetString("rounds", "10");
        PrefsStore::SimulateFreeSpace(0);
    }
    EXPECT_FALSE(SaveMng::Transact(AddOne("rounds")));  // still full: all four wait
    EXPECT_EQ(SaveMng::PendingChanges(), 4u);

    PrefsStore::SimulateFreeSpace(PrefsStore::UNLIMITED);
    Debug::TakeLines();
    // The new change triggers the four waiting ones, which run oldest first: "Bea" and then "Cai",
    // so "Cai" remains. The two round changes turn the other copy's 10 into 11 and then 12. Had
    // they kept values computed at the first attempt, the 10 would be lost.
    EXPECT_TRUE(SaveMng::Transact(AddOne("other")));
    EXPECT_EQ(CountLines("stored 4 earlier saves that had failed"), 1);
    EXPECT_EQ(SaveMng::PendingChanges(), 0u);
    EXPECT_EQ(OtherCopyReads("name"), "Cai");
    EXPECT_EQ(OtherCopyReads("rounds"), "12");
    EXPECT_EQ(OtherCopyReads("other"), "1");
}

TEST_F(SaveMngOnDiskTest, GroupStoresAllOrNothing) {
    SaveMng::Save("a", "old");
    // Room for some writes of the group but not all of them.
    PrefsStore::SimulateFreeSpace(4096);
    // The 20000 characters of "b" cannot fit in 4096 bytes. The write of "a" would fit on its own,
    // so finding "old" on disk afterwards shows that the group was not stored in part.
    EXPECT_FALSE(SaveMng::Group([] {
        SaveMng::Save("a", "new");
        SaveMng::Save("b", std::string(20000, 'x'));
    }));
    PrefsStore::SimulateFreeSpace(PrefsStore::UNLIMITED);
    EXPECT_EQ(OtherCopyReads("a"), "old");
    EXPECT_EQ(OtherCopyReads("b"), "<absent>");
    // The two saves of the failed group are counted one by one and stay queued until TearDown
    // drops them.
    EXPECT_EQ(SaveMng::PendingChanges(), 2u);
}

TEST_F(SaveMngOnDiskTest, DeleteAllDropsWhatWasWaiting) {
    PrefsStore::SimulateFreeSpace(0);
    SaveMng::Save("best", uint32_t(2064));
    PrefsStore::SimulateFreeSpace(PrefsStore::UNLIMITED);
    // The failed save of "best" is still queued here. If DeleteAll cleared only the stored keys,
    // the next Save would run it again and bring 2064 back.
    SaveMng::DeleteAll();
    SaveMng::Save("name", "Ann");
    EXPECT_EQ(OtherCopyReads("best"), "<absent>");
    EXPECT_EQ(OtherCopyReads("name"), "Ann");
}
