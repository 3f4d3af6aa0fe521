// The cost of switching the language with every screen and dialog of the game
// built: the home screen, a round, and the settings, language, help, message,
// quit confirmation, pause and game end dialogs open at once. One switch
// updates every bound label; the frame after it lays out and draws them anew.

#include <benchmark/benchmark.h>

#include <string>

#include "core/params.h"
#include "menu/menu_display_mng.h"
#include "platform/app/app.h"
#include "platform/ui/localization.h"
#include "support/auto_player.h"
#include "ui/dialog_mng.h"

namespace {

const char* const LOCALES[] = {"de", "ja", "th", "ru", "vi", "en"};

// Builds the game and opens everything; a few frames let the layouts settle.
void BuildEverything() {
    static bool built = false;
    if (built) return;
    built = true;
    HeadlessGame::Start(1);
    DialogMng* dialogs = DialogMng::Instance.get();
    using D = Consts::DialogType;
    for (D kind : {D::Setting, D::Language, D::Help, D::Pause}) dialogs->GoTo(kind);
    dialogs->GoTo(D::Message, std::string(Consts::LOCALIZE_KEY_NOT_CONNECT_NETWORK));
    dialogs->GoTo(D::Message2, std::string(Consts::LOCALIZE_KEY_CONFIRM_QUIT_APP));
    dialogs->GoTo(D::GameEnd, GameEndDialogParam{.score = 1234});
    MenuDisplayMng::Instance->gameObject().SetActive(true);  // the home screen beneath, too
    HeadlessGame::Frames(10);
}

void BM_SwitchLocale(benchmark::State& state) {
    BuildEverything();
    size_t i = 0;
    for (auto _ : state) Localization::SetLocale(LOCALES[i++ % std::size(LOCALES)]);
    Localization::SetLocale("en");
}

void BM_SwitchLocaleAndDrawFrame(benchmark::State& state) {
    BuildEverything();
    size_t i = 0;
    for (auto _ : state) {
        Localization::SetLocale(LOCALES[i++ % std::size(LOCALES)]);
        App::Frame();
    }
    Localization::SetLocale("en");
}

void BM_DrawFrameNoSwitch(benchmark::State& state) {
    BuildEverything();
    for (auto _ : state) App::Frame();
}

}  // namespace

BENCHMARK(BM_SwitchLocale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchLocaleAndDrawFrame)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_DrawFrameNoSwitch)->Unit(benchmark::kMillisecond)->Iterations(60);

BENCHMARK_MAIN();
