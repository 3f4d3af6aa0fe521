// Renders the pause, help and message dialogs with the real renderer in
// English and Japanese. With ORCHARD_SCREENSHOT_DIR set, the pictures are kept
// there (the README's pictures come from this); ORCHARD_SCREENSHOT_LOCALES
// ("de fi th") renders other languages instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/render/image_stats.h"
#include "platform/ui/localization.h"
#include "support/dialog_scene.h"
#include "support/screenshot_dir.h"
#include "support/temp_dir.h"
#include "ui/abstract_dialog.h"

namespace {

// The app starts once, headless, and each pair of locale and dialog then gets a cleared scene of
// its own. Each picture is written to disk and read back, so the size and colour checks apply to
// the saved file.
TEST(DialogScreenshots, EveryDialogRendersInEnglishAndJapanese) {
    TempDir tmp("orchard-dialog-shots");
    ASSERT_TRUE(tmp.ok());
    std::filesystem::path out = ScreenshotDir(tmp.path());

    AppConfig config;
    config.headless = true;
    config.width = 540;
    config.height = 1320;
    config.dataDir = tmp.path().string();
    config.echoLog = false;
    ASSERT_TRUE(App::Init(config));

    struct Shot {
        const char* name;
        Consts::DialogType type;
        const char* key;  // message key, or null
    };
    const Shot shots[] = {{"pause", Consts::DialogType::Pause, nullptr},
                          {"help", Consts::DialogType::Help, nullptr},
                          {"message", Consts::DialogType::Message, "NotConnectNetwork"},
                          {"message2", Consts::DialogType::Message2, "ConfirmQuitApp"}};
    std::vector<std::string> locales = {"en", "ja"};
    // The variable replaces the two defaults instead of adding to them. Codes are split at
    // whitespace, so "de fi th" gives three locales and, with four dialogs, twelve pictures.
    if (const char* asked = std::getenv("ORCHARD_SCREENSHOT_LOCALES")) {
        locales.clear();
        std::istringstream words(asked);
        for (std::string code; words >> code;) locales.push_back(code);
    }
    for (const std::string& locale : locales) {
        Localization::Reset();
        Localization::SetLocale(locale);
        for (const Shot& shot : shots) {
            // Clearing first keeps the previous dialog out of this picture. The DialogMng used
            // below belongs to the newly built scene, so it is fetched again for each shot.
            Scene::Get().Clear();
            DialogMng* dialogs = BuildDialogScene(Color::Hex(0xBFE3F2)).dialogs;
            App::Frame();
            GameObject* dialog =
                shot.key ? dialogs->GoTo(shot.type, std::string(shot.key)) : dialogs->GoTo(shot.type);
            ASSERT_TRUE(dialog->GetComponent<AbstractDialog>()) << shot.name;
            App::Frame();

            std::string file = (out / (std::string("dialog_") + shot.name + "_" + locale + ".png")).string();
            ASSERT_TRUE(App::Screenshot(file)) << file;
            ImageStats stats;
            ASSERT_TRUE(ReadImageStats(file, stats)) << file;
            EXPECT_EQ(stats.width, 540);
            EXPECT_EQ(stats.height, 1320);
            // A flat fill adds one colour, while anti-aliased glyph edges add many blends, so a
            // count of 40 or less suggests that the text was not drawn.
            EXPECT_GT(stats.distinctColours, 40) << file << ": expected a panel with anti-aliased text";
        }
    }
    App::Shutdown();
    // The locale is static state that outlives the app, so it goes back to English for tests that
    // run later in the same process.
    Localization::Reset();
    Localization::SetLocale("en");
}

}  // namespace
