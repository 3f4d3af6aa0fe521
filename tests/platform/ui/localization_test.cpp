#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/ui/localization.h"
#include "support/ui_frames.h"

namespace {

class LocalizationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Localization::LoadFromJson("en",
                                   R"({"StringTable": {"On": "On", "Off": "Off", "OnlyEn": "English only"},
                                             "Help": {"Title": "How to play"}})");
        Localization::LoadFromJson("ja", R"({"StringTable": {"On": "オン", "Off": "オフ"},
                                             "Help": {"Title": "遊び方"}})");
        Localization::SetLocale("en");
    }
    Text* Bound(const char* table, const char* key, GameObject* parent = nullptr) {
        GameObject* o = Scene::Get().CreateObject(key, parent);
        auto* text = o->AddComponent<Text>();
        auto* binding = o->AddComponent<LocalizeStringEvent>();
        binding->SetTable(table);
        binding->SetEntry(key);
        return text;
    }
};

TEST_F(LocalizationTest, SwitchingLocaleUpdatesEveryBoundLabelAtOnce) {
    GameObject* hidden = Scene::Get().CreateObject("hidden");
    Text* on = Bound("StringTable", "On");
    Text* title = Bound("Help", "Title");
    Text* inactive = Bound("StringTable", "Off", hidden);
    hidden->SetActive(false);
    EXPECT_EQ(on->text, "On");
    EXPECT_EQ(title->text, "How to play");

    Localization::SetLocale("ja");
    EXPECT_EQ(on->text, "オン");
    EXPECT_EQ(title->text, "遊び方");
    EXPECT_EQ(inactive->text, "オフ");
    EXPECT_EQ(Text::defaultLocale(), "ja");  // labels' fonts follow

    // A changed key shows at once in the selected locale.
    on->GetComponent<LocalizeStringEvent>()->SetEntry("Off");
    EXPECT_EQ(on->text, "オフ");
    Localization::SetLocale("en");
    EXPECT_EQ(on->text, "Off");

    // A destroyed label is no longer updated (and nothing crashes).
    DestroyImmediate(&title->gameObject());
    Localization::SetLocale("ja");
    EXPECT_EQ(on->text, "オフ");
}

TEST_F(LocalizationTest, MissingTextsFallBackToEnglishThenToTheKey) {
    Localization::SetLocale("ja");
    EXPECT_EQ(Localization::GetString("StringTable", "OnlyEn"), "English only");
    Localization::SetLocale("sv");  // no table file yet
    EXPECT_EQ(Localization::GetString("StringTable", "On"), "On");
    Debug::TakeLines();
    EXPECT_EQ(Localization::GetString("StringTable", "NoSuchKey"), "NoSuchKey");
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "StringTable/NoSuchKey"));
    Localization::LoadFromJson("xx", "{not json");
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "locale xx"));
}

TEST_F(LocalizationTest, FontBindingFollowsTheLocaleOrStaysFixed) {
    GameObject* o = Scene::Get().CreateObject("label");
    auto* text = o->AddComponent<Text>();
    o->AddComponent<LocalizeFontEvent>();
    GameObject* own = Scene::Get().CreateObject("nativeName");
    auto* ownText = own->AddComponent<Text>();
    own->SetActive(false);
    own->AddComponent<LocalizeFontEvent>()->fixedLocale = "th";
    own->SetActive(true);
    Localization::SetLocale("ko");
    EXPECT_EQ(text->locale, "ko");
    EXPECT_EQ(ownText->locale, "th");
}

// The shipped tables: Japanese has every entry English has, and no other.
TEST(LocaleFiles, EnglishAndJapaneseHaveTheSameEntries) {
    auto entries = [](const char* code) {
        std::ifstream in(std::string(ORCHARD_SOURCE_DIR) + "/assets/locale/" + code + ".json");
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        std::set<std::string> out;
        for (auto& [table, keys] : doc.items())
            for (auto& [key, text] : keys.items()) {
                EXPECT_FALSE(text.get<std::string>().empty()) << code << " " << table << "/" << key;
                out.insert(table + "/" + key);
            }
        return out;
    };
    std::set<std::string> en = entries("en");
    EXPECT_EQ(en, entries("ja"));
    for (const char* must :
         {"StringTable/On", "StringTable/Off", "StringTable/ConfirmQuitApp", "StringTable/NotConnectNetwork",
          "StringTable/NotRewardMessage", "StringTable/ConfirmWatchMovie", "Help/HelpTitle"})
        EXPECT_TRUE(en.count(must)) << must;
}

}  // namespace
