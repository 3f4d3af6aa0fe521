// The shipped locale tables: every language has exactly the English entries,
// nothing is left in English by mistake, every text can be drawn with the
// fonts its locale's labels use, and every dialog's texts fit their boxes in
// every language.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/consts.h"
#include "core/params.h"
#include "online/game_end_dialog_mng.h"
#include "online/rank_caption.h"
#include "platform/render/graphics.h"
#include "platform/services/house_ad.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_scroll.h"
#include "support/auto_player.h"
#include "ui/abstract_dialog.h"
#include "ui/dialog_mng.h"

namespace {

// The tests below loop over this list, not over the files on disk, so a new language is checked
// only once it is added here. The number of distinct language names is also compared with the
// length of this array.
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

// One parsed locale file. The raw text is kept beside the parsed document because the layout check
// compares the file's exact characters. When read is false, entries is empty, so callers assert
// read before they trust a loop over it.
struct LocaleFile {
    bool read = false;
    std::string text;
    nlohmann::json doc;
    std::map<std::string, std::string> entries;  // "table/key" -> text
};

// Loads one table from the source tree and reports failure through read instead of asserting,
// which leaves the message to the caller. Binary mode keeps line endings as they are on disk,
// which the exact text comparison depends on.
LocaleFile Read(std::string_view code) {
    LocaleFile f;
    std::ifstream in(std::string(ORCHARD_SOURCE_DIR) + "/assets/locale/" + std::string(code) + ".json",
                     std::ios::binary);
    if (!in) return f;
    std::stringstream ss;
    ss << in.rdbuf();
    f.text = ss.str();
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an object,
    // so a syntax error and a wrong top-level type both end as read == false.
    f.doc = nlohmann::json::parse(f.text, nullptr, false);
    f.read = f.doc.is_object();
    if (!f.read) return f;
    // Two levels are flattened into one map, so key "OK" in table "StringTable" becomes
    // "StringTable/OK". A value that is not a string is stored as an empty text, which the entries
    // test then reports as empty instead of throwing here.
    for (auto& [table, keys] : f.doc.items())
        if (keys.is_object())
            for (auto& [key, value] : keys.items())
                f.entries[table + "/" + key] = value.is_string() ? value.get<std::string>() : std::string();
    return f;
}

// Formats characters for failure messages, since a glyph that no font covers may not be readable
// in a log either. U+0E01 becomes " U+0E01". Even eight hex digits need only 12 bytes with the
// terminator, so the buffer of 16 is enough.
std::string CodePoints(const std::vector<char32_t>& cps) {
    std::string out;
    for (char32_t c : cps) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " U+%04X", unsigned(c));
        out += buf;
    }
    return out;
}

// English is the reference. Each language is compared with it in both directions, for missing ids
// and for extra ones, and a text equal to the English one must be listed as a real coincidence.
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
        {"Avatars", {"fr", "nl"}}, {"OK", {"de", "fi", "fr", "it", "ja", "nl", "no", "pl", "pt", "sv"}},
        {"Ranking", {"pl", "pt"}}, {"Score", {"fr", "nl"}},
        {"Start", {"no"}},         {"Vibration", {"de", "sv"}},
    };
    // Collects the name each language gives itself. A set drops duplicates, so its size falls
    // below the number of languages when two names are equal.
    std::set<std::string> names;
    for (std::string_view code : LANGUAGES) {
        SCOPED_TRACE(std::string(code));
        LocaleFile f = Read(code);
        ASSERT_TRUE(f.read) << "missing or not a JSON object of tables";
        // Sorted keys, one per line: parallel additions merge without conflicts.
        EXPECT_EQ(f.text, f.doc.dump(2) + "\n") << "not in the canonical form (sorted, two-space indent)";
        // The failures here do not stop the test, so one run lists all the missing, empty and
        // untranslated entries of all languages.
        for (const auto& [id, english] : en.entries) {
            auto it = f.entries.find(id);
            if (it == f.entries.end()) {
                ADD_FAILURE() << "missing " << id;
                continue;
            }
            EXPECT_FALSE(it->second.empty()) << id;
            // The exception is looked up by the English text and not by the id, so it covers each
            // entry with that wording. "OK" may stay as it is in "de", for example, but the same
            // text in "ru" fails.
            if (code != Consts::LANGUAGE_ENGLISH && it->second == english) {
                auto allowed = sameAsEnglish.find(english);
                EXPECT_TRUE(allowed != sameAsEnglish.end() && allowed->second.count(std::string(code)))
                    << id << " is still English: \"" << english << "\"";
            }
        }
        for (const auto& [id, text] : f.entries)
            EXPECT_TRUE(en.entries.count(id)) << "not in English: " << id;
        // The subscript inserts an empty text when the name is missing. That is harmless at this
        // point, because both comparisons of the entries are already done.
        names.insert(f.entries["StringTable/LanguageName"]);
    }
    EXPECT_EQ(names.size(), std::size(LANGUAGES)) << "two languages share a name";
}

// A rank reads as the language writes an ordinal, not a number with a mark
// glued on ("1.", "1e" for first).
TEST(LocaleTables, RankCaptionsReadAsOrdinals) {
    struct Case {
        const char* code;
        std::vector<std::pair<uint32_t, const char*>> ranks;
    };
    // The ranks are picked where the rules change. English takes "st" for 1, 21 and 101 but "th"
    // for 11 and 111, so looking at the last digit alone would fail. Swedish takes ":a" for 1, 2,
    // 21 and 22 but ":e" for 11 and 12.
    const Case cases[] = {
        {"en",
         {{1, "1st"},
          {2, "2nd"},
          {3, "3rd"},
          {4, "4th"},
          {11, "11th"},
          {12, "12th"},
          {13, "13th"},
          {21, "21st"},
          {22, "22nd"},
          {23, "23rd"},
          {101, "101st"},
          {111, "111th"},
          {1000, "1000th"}}},
        {"fr", {{1, "1er"}, {2, "2e"}, {11, "11e"}, {21, "21e"}}},
        {"sv", {{1, "1:a"}, {2, "2:a"}, {3, "3:e"}, {11, "11:e"}, {12, "12:e"}, {21, "21:a"}, {22, "22:a"}}},
        {"de", {{1, "1."}, {23, "23."}}},
        {"nl", {{1, "1e"}, {3, "3e"}}},
        {"ru", {{1, "1-е"}, {12, "12-е"}}},
        {"es", {{1, "1.º"}, {2, "2.º"}}},
        {"it", {{1, "1º"}}},
        {"zh-Hans", {{1, "第1名"}, {12, "第12名"}}},
        {"zh-Hant", {{3, "第3名"}}},
        {"ja", {{1, "1位"}}},
        {"ko", {{2, "2위"}}},
        {"th", {{1, "อันดับ 1"}}},
        {"vi", {{1, "hạng 1"}}},
        {"id", {{1, "peringkat ke-1"}}},
        {"tr", {{1, "1."}}},
    };
    for (const Case& c : cases)
        for (const auto& [rank, caption] : c.ranks)
            EXPECT_EQ(RankCaption::Of(rank, c.code), caption) << c.code;
    // Every language has a pattern for every ending, each showing the number.
    for (std::string_view code : LANGUAGES)
        for (uint32_t rank : {1u, 2u, 3u, 4u, 11u, 21u, 22u, 23u})
            EXPECT_NE(RankCaption::Of(rank, code).find(std::to_string(rank)), std::string::npos) << code;
}

// The share texts name the game by its title in that language, carry the
// score and the rank, and the saved-picture message puts its second sentence
// on a line of its own (a long name can never leave ". " at a line's start).
TEST(LocaleTables, ShareTextsUseTheLocalisedTitleAndTheirPlaceholders) {
    // Each text is searched for its required parts without fixing their order, since a translation
    // may put the score, the rank and the title wherever its grammar wants them.
    for (std::string_view code : LANGUAGES) {
        SCOPED_TRACE(std::string(code));
        LocaleFile f = Read(code);
        ASSERT_TRUE(f.read);
        const std::string title = f.entries["StringTable/GameTitle"];
        struct Key {
            const char* key;
            std::vector<std::string> parts;
        };
        const Key keys[] = {
            {"ShareText", {title, "{0}", "{1}"}},
            {"ShareTextNoRank", {title, "{0}"}},
            {"ShareSaved", {"{0}", "{1}", "\n"}},
        };
        for (const Key& k : keys) {
            // A missing key gives an empty text, and the search for "{0}" then fails with the
            // key's name in the message.
            const std::string text = f.entries[std::string("StringTable/") + k.key];
            for (const std::string& part : k.parts)
                EXPECT_NE(text.find(part), std::string::npos) << k.key << " lacks " << part << ": " << text;
            // The search for the title also passes when a text holds the localised title and the
            // English word together, so the leftover word is looked for separately.
            if (code != Consts::LANGUAGE_ENGLISH) {
                EXPECT_EQ(text.find("Orchard"), std::string::npos) << k.key << ": " << text;
            }
        }
    }
}

// Each table speaks to the player one way: the informal one.
TEST(LocaleTables, TurkishAndIndonesianUseTheInformalRegisterThroughout) {
    struct Case {
        const char* code;
        std::regex formal;
    };
    // std::regex works on single bytes here, and letters such as "ı" take two bytes in UTF-8. They
    // are therefore written as alternatives, because a bracket set would match their halves. The
    // Turkish pattern wants a vowel before the "n": "puanınız." matches, while "yalnız" has an "l"
    // there and does not. The Indonesian one wants a non-letter or a text edge on both sides, so
    // "Andalan" does not match.
    const Case cases[] = {
        {"id", std::regex(R"((^|[^A-Za-z])(Anda|anda|[Ss]aya)([^A-Za-z]|$))")},
        // The plural "you" endings (-ınız, -iniz ...), and its imperative of "anlatın".
        {"tr", std::regex(R"((a|e|ı|i|o|ö|u|ü)n(ı|i|u|ü)z(\s|[.,!?:;]|$)|anlatın)")},
    };
    for (const Case& c : cases) {
        LocaleFile f = Read(c.code);
        ASSERT_TRUE(f.read) << c.code;
        for (const auto& [id, text] : f.entries)
            EXPECT_FALSE(std::regex_search(text, c.formal)) << c.code << " " << id << ": " << text;
    }
}

// The locale is passed with each text, so the fonts are chosen per table without switching the
// current language. The message lists the uncovered code points, which helps when the text itself
// does not display.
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

// Guards the glyph test above against passing for the wrong reason. The rows marked false must
// report uncovered characters; if the check accepted any font that happens to have the glyph,
// those rows would fail.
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
    // Stopping the game does not reset the language here, and the tests leave the last one of the
    // list selected, so English is restored for whatever runs next.
    void TearDown() override {
        HeadlessGame::Stop();
        Localization::SetLocale(Consts::LANGUAGE_ENGLISH);
    }
    // Draws the open dialog in each language (after `fill` puts in what code
    // writes); returns what did not fit.
    static std::vector<std::string> UnfitInEveryLanguage(
        const std::function<void(std::string_view)>& fill = nullptr) {
        // The steps of each round depend on their order. The locale is set before fill runs, so a
        // caption built without naming a language is built while the right one is current. The
        // frame then lets the labels take the new texts, and the misfits are read after Render so
        // that they describe this drawing and not the previous language's.
        std::vector<std::string> out;
        for (std::string_view code : LANGUAGES) {
            Localization::SetLocale(code);
            if (fill) fill(code);
            HeadlessGame::Frames(1);
            Graphics::Render();
            for (const Text::Unfit& l : Text::UnfitLabels())
                out.push_back(std::string(code) + " " + l.object +
                              (l.overflows ? " spills over" : " cuts a word") + " at " +
                              std::to_string(l.pixelSize) + " px: \"" + l.text + "\"");
        }
        return out;
    }
    // Closes without the animation and runs one frame, so that the dialog is gone before the next
    // one opens; otherwise its labels could be reported under the next dialog's name. The
    // assertion returns only from this helper, so the calling test goes on after a null dialog.
    static void Close(GameObject* dialog) {
        ASSERT_NE(dialog, nullptr);
        dialog->GetComponent<AbstractDialog>()->OnCloseNoAnimation();
        HeadlessGame::Frames(1);
    }
};

TEST_F(DialogFitTest, EveryDialogFitsInEveryLanguage) {
    DialogMng* dialogs = DialogMng::Instance.get();
    ASSERT_NE(dialogs, nullptr);
    // Joins all misfits of one dialog into a single failure, one per line, so a text that is too
    // long in several languages shows up as one report.
    auto expectFits = [](const char* what, const std::function<void(std::string_view)>& fill = nullptr) {
        std::vector<std::string> unfit = UnfitInEveryLanguage(fill);
        std::string all;
        for (const std::string& u : unfit) all += "\n  " + u;
        EXPECT_TRUE(unfit.empty()) << what << ":" << all;
    };
    GameObject* pause = dialogs->GoTo(Consts::DialogType::Pause);
    HeadlessGame::Frames(2);
    expectFits("pause");
    // Help opens above the pause dialog, which stays open below it, so this check still has the
    // labels of both on screen. They are closed in reverse order, the upper one first.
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
    // Seven digits make the score label wide, so the box is tested with more than a typical short
    // number.
    GameObject* end = dialogs->GoTo(Consts::DialogType::GameEnd, GameEndDialogParam{.score = 1234567});
    ASSERT_NE(end, nullptr);
    HeadlessGame::Frames(30);  // the panel's opening animation
    Text* rank = end->GetComponent<GameEndDialogMng>()->textScoreRank.get();
    ASSERT_NE(rank, nullptr);
    // The rank caption is written by code, so a locale switch alone does not supply this test
    // value and fill writes it again for each language. 4294967295 is the largest 32-bit value,
    // and its ten digits give the longest number a rank can have.
    expectFits("game end", [rank](std::string_view) { rank->text = RankCaption::Of(4294967295u); });
}

// Measures the steps' layout directly instead of relying on the list of unfit labels. One text
// being shrunk on its own would not count as unfit there, but it would break the common size that
// is compared here.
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
            // Zero means that no size has been taken yet, so the first step of each language sets
            // the size that the other six are compared with.
            if (size == 0) size = body->fontSize;
            EXPECT_EQ(body->fontSize, size) << key;
            Rect box = body->rectTransform()->rect();
            // The preferred height is measured at the box's own width, so it includes line
            // wrapping. A text taller than its box at the current size would only fit at a smaller
            // one.
            EXPECT_LE(body->PreferredHeight(box.width), box.height) << key << " would have to shrink";
        }
        // Equal sizes and fitting texts could also be had by shrinking everything until it is
        // unreadable, so the shared size has a lower limit.
        EXPECT_GE(size, 36);
        EXPECT_EQ(scroll->maxScrollY(), 0) << "the steps scroll at " << size;
    }
}

// The help page on the phone shapes the game is tested on, in every language:
// each step meant to have a picture shows it, drawn from sprites that loaded,
// inside its row with its number and clear of every text; the texts keep one
// size and fit, the page still needs no scrolling, and the round's banner
// strip does not cover its top.
TEST_F(DialogFitTest, HelpPicturesSitBesideTheirStepsOnEveryScreenShape) {
    // The notched shape leaves a safe area of 2210 out of 2400 pixels, with 90 cut off at one end
    // and 100 at the other. The page must fit into that rest, not into the full screen.
    struct Shape {
        const char* name;
        GameScreen screen;
    } shapes[] = {{"1080x2640", {1080, 2640, {}}},
                  {"1080x1920", {1080, 1920, {}}},
                  {"720x1280", {720, 1280, {}}},
                  {"notched 1080x2400", {1080, 2400, Rect{0, 90, 1080, 2210}}}};
    // The keys double as object names: "HelpDrag" is the text, "rowHelpDrag" its row and
    // "pictureHelpDrag" its picture. A false flag means that the row must have no such picture,
    // which is checked as strictly as a true one.
    struct Step {
        const char* key;
        bool picture;
    } steps[] = {{"HelpDrag", true},   {"HelpMerge", true},  {"HelpChain", false},  {"HelpScore", true},
                 {"HelpChange", true}, {"HelpRotate", true}, {"HelpGameOver", true}};
    // The slack forgives in both helpers: a box may stick out by half a pixel and still be inside,
    // and two boxes may share half a pixel without overlapping. If one ends at 100.4 and the next
    // starts at 100, then 100 < 99.9 is false and they count as clear.
    constexpr float SLACK = 0.5f;  // pixels of rounding
    auto inside = [](const Rect& in, const Rect& out) {
        return in.x >= out.x - SLACK && in.y >= out.y - SLACK && in.xMax() <= out.xMax() + SLACK &&
               in.yMax() <= out.yMax() + SLACK;
    };
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.x < b.xMax() - SLACK && b.x < a.xMax() - SLACK && a.y < b.yMax() - SLACK &&
               b.y < a.yMax() - SLACK;
    };
    // The screen is given when the game starts, so each shape gets its own game. The pointers into
    // the help page are fetched again per shape and then reused for all languages, because
    // switching the locale keeps the page open.
    for (const Shape& shape : shapes) {
        HeadlessGame::Start(3, shape.screen);
        HeadlessGame::Frames(60);  // the stage's banner comes up
        GameObject* help = DialogMng::Instance->GoTo(Consts::DialogType::Help);
        ASSERT_NE(help, nullptr);
        GameObject* hint = help->FindDescendant("scrollHint");
        ScrollRect* scroll = help->FindDescendant("stepsViewport")->GetComponent<ScrollRect>();
        RectTransform* content = help->FindDescendant("steps")->GetComponent<RectTransform>();
        for (std::string_view code : LANGUAGES) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::string(code));
            Localization::SetLocale(code);
            HeadlessGame::Frames(2);
            Graphics::Render();
            for (const Text::Unfit& l : Text::UnfitLabels()) ADD_FAILURE() << l.object << " does not fit";
            EXPECT_EQ(scroll->maxScrollY(), 0);
            EXPECT_FALSE(hint->activeSelf());
            // The banner has to exist before its position is compared. Without this assertion a
            // round with no banner would say nothing about whether the strip covers the page.
            GameObject* banner = GameObject::Find("BannerAdView");
            ASSERT_NE(banner, nullptr) << "the round's banner is up under help";
            EXPECT_FALSE(overlap(banner->GetComponent<RectTransform>()->ScreenRect(),
                                 help->FindDescendant("Panel")->GetComponent<RectTransform>()->ScreenRect()))
                << "the banner hides the top of the page";

            // All texts are collected before any picture is checked, because each tile and number
            // is compared with the texts of every step. A tile that reaches into the neighbouring
            // row is found this way.
            std::vector<Rect> texts;
            for (const Step& step : steps)
                texts.push_back(help->FindDescendant(step.key)->GetComponent<RectTransform>()->ScreenRect());
            float size = help->FindDescendant(steps[0].key)->GetComponent<Text>()->fontSize;
            int pictures = 0;
            for (const Step& step : steps) {
                GameObject* row = help->FindDescendant(std::string("row") + step.key);
                Rect rowBox = row->GetComponent<RectTransform>()->ScreenRect();
                EXPECT_TRUE(inside(rowBox, content->ScreenRect())) << step.key;
                EXPECT_EQ(row->FindDescendant(step.key)->GetComponent<Text>()->fontSize, size) << step.key;
                Rect dot = row->FindDescendant("dot")->GetComponent<RectTransform>()->ScreenRect();
                EXPECT_TRUE(inside(dot, rowBox)) << step.key << "'s number";
                GameObject* picture = row->FindDescendant(std::string("picture") + step.key);
                EXPECT_EQ(picture != nullptr, step.picture) << step.key;
                if (!picture) continue;
                ++pictures;
                Rect tile = picture->GetComponent<RectTransform>()->ScreenRect();
                EXPECT_TRUE(inside(tile, rowBox)) << step.key;
                for (const Rect& text : texts) {
                    EXPECT_FALSE(overlap(tile, text)) << step.key << "'s picture covers a text";
                    EXPECT_FALSE(overlap(dot, text)) << step.key << "'s number covers a text";
                }
                int drawn = 0;
                // The search also returns the tile's own Image, which is only the background. It
                // is skipped so that it neither has to carry a sprite nor counts as something
                // drawn on the tile.
                for (Image* image : picture->GetComponentsInChildren<Image>()) {
                    if (image == picture->GetComponent<Image>()) continue;
                    // Everything but the stage buttons' flat discs is a sprite.
                    EXPECT_TRUE(image->sprite.valid() || image->cornerRadius > 0)
                        << step.key << " " << image->gameObject().name;
                    // A valid sprite adds one and a flat disc adds nothing, so a picture made up
                    // of discs alone cannot reach the minimum of three below.
                    drawn += image->sprite.valid();
                    EXPECT_TRUE(inside(image->rectTransform()->ScreenRect(), tile))
                        << step.key << " " << image->gameObject().name << " sticks out";
                }
                EXPECT_GE(drawn, 3) << step.key;
            }
            // Six is the number of steps flagged true above, so a change to that table has to be
            // matched here.
            EXPECT_EQ(pictures, 6);
        }
        HeadlessGame::Stop();
    }
}

}  // namespace

// The round's banner, both of its messages, in every language: the message
// fits between the pictures and the badge without running under either.
TEST_F(DialogFitTest, TheBannersMessageFitsBetweenItsPicturesAndItsBadge) {
    HeadlessGame::Frames(60);  // the banner comes up
    GameObject* banner = GameObject::Find("BannerAdView");
    ASSERT_NE(banner, nullptr);
    GameObject* strip = banner->FindDescendant("bannerContent");
    ASSERT_NE(strip, nullptr);
    // A fatal assertion cannot be used in a lambda that returns a value, so a missing object is
    // recorded as a failure and an empty rectangle is returned to let the loop go on.
    auto rectOf = [&](const char* name) {
        GameObject* o = strip->FindDescendant(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->GetComponent<RectTransform>()->ScreenRect() : Rect{};
    };
    for (int variant = 0; variant < HouseAd::VARIANT_COUNT; ++variant) {
        // The old advert has to be gone at once. If it were still in the strip when the new one is
        // built, the searches by name below could find the previous variant's message or badge.
        DestroyImmediate(strip->FindDescendant("houseAd"));
        HouseAd::Build(*strip, variant, HouseAd::Layout::Strip);
        for (std::string_view code : LANGUAGES) {
            SCOPED_TRACE(std::to_string(variant) + " " + std::string(code));
            Localization::SetLocale(code);
            HeadlessGame::Frames(1);
            Graphics::Render();
            for (const Text::Unfit& l : Text::UnfitLabels()) ADD_FAILURE() << l.object << " does not fit";
            Rect message = rectOf("adMessage");
            // Only the horizontal order is compared: the right edge of "adPicture2", then the
            // message, then the badge. Edges may touch, but unlike the help page's checks there is
            // no half pixel of slack.
            EXPECT_LE(rectOf("adPicture2").xMax(), message.x);
            EXPECT_LE(message.xMax(), rectOf("adBadge").x);
        }
    }
}
