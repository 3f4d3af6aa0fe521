// The shipped locale tables: every language has exactly the English entries,
// nothing is left in English by mistake, every text can be drawn with the
// fonts its locale's labels use, and every dialog's texts fit their boxes in
// every language.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/consts.h"
#include "core/params.h"
#include "platform/render/graphics.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_scroll.h"
#include "support/auto_player.h"
#include "ui/abstract_dialog.h"
#include "ui/dialog_mng.h"

namespace {

const std::string_view LANGUAGES[] = {
    Consts::LANGUAGE_ENGLISH,
    Consts::LANGUAGE_RUSSIAN,
    Consts::LANGUAGE_CHINESE_SIMPLIFIED,
    Consts::LANGUAGE_CHINESE_TRADITIONAL,
    Consts::LANGUAGE_PORTUGUESE,
    Consts::LANGUAGE_SPANISH,
    Consts::LANGUAGE_GERMAN,
    Consts::LANGUAGE_FRENCH,
    Consts::LANGUAGE_ITALIAN,
    Consts::LANGUAGE_POLISH,
    Consts::LANGUAGE_THAI,
    Consts::LANGUAGE_VIETNAMESE,
    Consts::LANGUAGE_INDONESIAN,
    Consts::LANGUAGE_JAPANESE,
    Consts::LANGUAGE_KOREAN,
    Consts::LANGUAGE_SWEDISH,
    Consts::LANGUAGE_NORWEGIAN,
    Consts::LANGUAGE_FINNISH,
    Consts::LANGUAGE_DUTCH,
    Consts::LANGUAGE_TURKISH,
};

struct LocaleFile {
    bool read = false;
    std::string text;
    nlohmann::json doc;
    std::map<std::string, std::string> entries;  // "table/key" -> text
};

LocaleFile Read(std::string_view code) {
    LocaleFile f;
    std::ifstream in(std::string(ORCHARD_SOURCE_DIR) + "/assets/locale/" + std::string(code) + ".json",
                     std::ios::binary);
    if (!in) return f;
    std::stringstream ss;
    ss << in.rdbuf();
    f.text = ss.str();
    f.doc = nlohmann::json::parse(f.text, nullptr, false);
    f.read = f.doc.is_object();
    if (!f.read) return f;
    for (auto& [table, keys] : f.doc.items())
        if (keys.is_object())
            for (auto& [key, value] : keys.items())
                f.entries[table + "/" + key] = value.is_string() ? value.get<std::string>() : std::string();
    return f;
}

std::string CodePoints(const std::vector<char32_t>& cps) {
    std::string out;
    for (char32_t c : cps) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " U+%04X", unsigned(c));
        out += buf;
    }
    return out;
}

TEST(LocaleTables, EveryLanguageHasExactlyTheEnglishEntries) {
    LocaleFile en = Read(Consts::LANGUAGE_ENGLISH);
    ASSERT_TRUE(en.read);
    // The keys the code selects, and the name each language button shows.
    for (std::string_view key : {Consts::LOCALIZE_KEY_NOT_CONNECT_NETWORK,
                                 Consts::LOCALIZE_KEY_NOT_CONNECT_NETWORK_OR_TIME,
                                 Consts::LOCALIZE_KEY_CONFIRM_QUIT_APP,
                                 Consts::LOCALIZE_KEY_ON,
                                 Consts::LOCALIZE_KEY_OFF,
                                 Consts::LOCALIZE_KEY_RANK,
                                 Consts::LOCALIZE_KEY_PEOPLE_NUM,
                                 Consts::LOCALIZE_KEY_SEND_SUCCESS,
                                 Consts::LOCALIZE_KEY_SEND_FAILD,
                                 Consts::LOCALIZE_KEY_TURN_WATING,
                                 Consts::LOCALIZE_KEY_TURN_YOUR,
                                 Consts::LOCALIZE_KEY_TURN_OPPONENT,
                                 Consts::LOCALIZE_KEY_CONFIRM_WATCH_MOVIE,
                                 Consts::LOCALIZE_KEY_START,
                                 Consts::LOCALIZE_KEY_DESC_TIME_ATTACK,
                                 Consts::LOCALIZE_KEY_DESC_PUZZLE,
                                 Consts::LOCALIZE_KEY_DESC_SURVIVAL,
                                 Consts::LOCALIZE_KEY_DESC_ENDLESS,
                                 Consts::LOCALIZE_KEY_NOT_REWARD_MESSAGE,
                                 std::string_view("LanguageName")})
        EXPECT_TRUE(en.entries.count("StringTable/" + std::string(key))) << key;

    // Texts that are the same word in English and in these languages.
    const std::map<std::string, std::set<std::string>> sameAsEnglish = {
        {"Avatars", {"fr", "nl"}},
        {"OK", {"de", "fi", "fr", "it", "ja", "nl", "no", "pl", "pt", "sv"}},
        {"Ranking", {"pl", "pt"}},
        {".", {"de", "fi", "id", "no", "pl", "th", "tr", "vi"}},  // the ordinal mark after a rank
        {"Score", {"fr", "nl"}},
        {"Start", {"no"}},
        {"Vibration", {"de", "sv"}},
    };
    std::set<std::string> names;
    for (std::string_view code : LANGUAGES) {
        SCOPED_TRACE(std::string(code));
        LocaleFile f = Read(code);
        ASSERT_TRUE(f.read) << "missing or not a JSON object of tables";
        // Sorted keys, one per line: parallel additions merge without conflicts.
        EXPECT_EQ(f.text, f.doc.dump(2) + "\n") << "not in the canonical form (sorted, two-space indent)";
        for (const auto& [id, english] : en.entries) {
            auto it = f.entries.find(id);
            if (it == f.entries.end()) {
                ADD_FAILURE() << "missing " << id;
                continue;
            }
            EXPECT_FALSE(it->second.empty()) << id;
            if (code != Consts::LANGUAGE_ENGLISH && it->second == english) {
                auto allowed = sameAsEnglish.find(english);
                EXPECT_TRUE(allowed != sameAsEnglish.end() && allowed->second.count(std::string(code)))
                    << id << " is still English: \"" << english << "\"";
            }
        }
        for (const auto& [id, text] : f.entries)
            EXPECT_TRUE(en.entries.count(id)) << "not in English: " << id;
        names.insert(f.entries["StringTable/LanguageName"]);
    }
    EXPECT_EQ(names.size(), std::size(LANGUAGES)) << "two languages share a name";
}

TEST(LocaleTables, EveryTextHasItsGlyphsInItsLocalesFonts) {
    for (std::string_view code : LANGUAGES) {
        LocaleFile f = Read(code);
        ASSERT_TRUE(f.read) << code;
        for (const auto& [id, text] : f.entries) {
            std::vector<char32_t> missing = Text::UncoveredCharacters(text, std::string(code));
            EXPECT_TRUE(missing.empty())
                << code << " " << id << ":" << CodePoints(missing) << " in \"" << text << "\"";
        }
    }
}

TEST(LocaleTables, CoverageIsCheckedAgainstTheLocalesOwnFaces) {
    struct Case {
        const char* locale;
        const char* text;
        bool covered;
    } cases[] = {
        {"vi", "Tiếng Việt: ặ ỗ ữ ử đ", true},
        {"tr", "İptal ı ş ğ", true},
        {"pl", "ą ę ł ż ś", true},
        {"ru", "Счёт ё Ё", true},
        {"th", "น้ำ ที่ 123 (!)", true},  // digits and punctuation come from Noto Sans
        {"zh-Hant", "繁體中文", true},
        {"ko", "한국어", true},
        // A script the locale's faces lack would come from a foreign fallback.
        {"de", "日本語", false},
        {"en", "ไทย", false},
        {"th", "한국어", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::UncoveredCharacters(c.text, c.locale).empty(), c.covered)
            << c.locale << " " << c.text;
}

// Every dialog that exists, opened in the real game scene, drawn in every
// language on a phone-sized screen: no label spills over its box or cuts a word.
class DialogFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HeadlessGame::Init());
        HeadlessGame::Start(3,
                            GameScreen{.width = 540, .height = 1320, .safeArea = {}});  // as docs/ pictures
    }
    void TearDown() override {
        HeadlessGame::Stop();
        Localization::SetLocale(Consts::LANGUAGE_ENGLISH);
    }
    // Draws the open dialog in each language; returns what did not fit.
    static std::vector<std::string> UnfitInEveryLanguage() {
        std::vector<std::string> out;
        for (std::string_view code : LANGUAGES) {
            Localization::SetLocale(code);
            HeadlessGame::Frames(1);
            Graphics::Render();
            for (const Text::Unfit& l : Text::UnfitLabels())
                out.push_back(std::string(code) + " " + l.object +
                              (l.overflows ? " spills over" : " cuts a word") + " at " +
                              std::to_string(l.pixelSize) + " px: \"" + l.text + "\"");
        }
        return out;
    }
    static void Close(GameObject* dialog) {
        ASSERT_NE(dialog, nullptr);
        dialog->GetComponent<AbstractDialog>()->OnCloseNoAnimation();
        HeadlessGame::Frames(1);
    }
};

TEST_F(DialogFitTest, EveryDialogFitsInEveryLanguage) {
    DialogMng* dialogs = DialogMng::Instance.get();
    ASSERT_NE(dialogs, nullptr);
    auto expectFits = [](const char* what) {
        std::vector<std::string> unfit = UnfitInEveryLanguage();
        std::string all;
        for (const std::string& u : unfit) all += "\n  " + u;
        EXPECT_TRUE(unfit.empty()) << what << ":" << all;
    };
    GameObject* pause = dialogs->GoTo(Consts::DialogType::Pause);
    HeadlessGame::Frames(2);
    expectFits("pause");
    GameObject* help = dialogs->GoTo(Consts::DialogType::Help);
    HeadlessGame::Frames(2);
    expectFits("help");
    Close(help);
    Close(pause);
    for (std::string_view key :
         {Consts::LOCALIZE_KEY_NOT_CONNECT_NETWORK, Consts::LOCALIZE_KEY_NOT_REWARD_MESSAGE}) {
        GameObject* message = dialogs->GoTo(Consts::DialogType::Message, std::string(key));
        HeadlessGame::Frames(2);
        expectFits(key.data());
        Close(message);
    }
    for (std::string_view key :
         {Consts::LOCALIZE_KEY_CONFIRM_QUIT_APP, Consts::LOCALIZE_KEY_CONFIRM_WATCH_MOVIE}) {
        GameObject* question = dialogs->GoTo(Consts::DialogType::Message2, std::string(key));
        HeadlessGame::Frames(2);
        expectFits(key.data());
        Close(question);
    }
    GameObject* end = dialogs->GoTo(Consts::DialogType::GameEnd, GameEndDialogParam{1234567, 0, 0});
    ASSERT_NE(end, nullptr);
    HeadlessGame::Frames(30);  // the panel's opening animation
    expectFits("game end");
}

TEST_F(DialogFitTest, HelpStepsShareOneSizeAndFitUnscrolledInEveryLanguage) {
    GameObject* help = DialogMng::Instance->GoTo(Consts::DialogType::Help);
    ASSERT_NE(help, nullptr);
    ScrollRect* scroll = help->FindDescendant("stepsViewport")->GetComponent<ScrollRect>();
    const char* keys[] = {"HelpDrag",   "HelpMerge",  "HelpChain",   "HelpScore",
                          "HelpChange", "HelpRotate", "HelpGameOver"};
    for (std::string_view code : LANGUAGES) {
        SCOPED_TRACE(std::string(code));
        Localization::SetLocale(code);
        HeadlessGame::Frames(2);
        float size = 0;
        for (const char* key : keys) {
            Text* body = help->FindDescendant(key)->GetComponent<Text>();
            if (size == 0) size = body->fontSize;
            EXPECT_EQ(body->fontSize, size) << key;
            Rect box = body->rectTransform()->rect();
            EXPECT_LE(body->PreferredHeight(box.width), box.height) << key << " would have to shrink";
        }
        EXPECT_GE(size, 36);
        EXPECT_EQ(scroll->maxScrollY(), 0) << "the steps scroll at " << size;
    }
}

}  // namespace
