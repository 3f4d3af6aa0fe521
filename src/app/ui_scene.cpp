/*
 * Builds the UI object tree in one pass: three canvases, a stretched safe-area panel under the
 * front one, and one object that carries the sound players, the display and dialog managers and
 * the key handlers. Clips that load go into the players' lists, which become playable by name only
 * when each player's own Init runs. Dialog templates are built here and left in DialogMng's
 * fields. The returned struct holds plain pointers to objects created through the scene.
 */
#include "app/ui_scene.h"

#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/consts.h"
#include "menu/dialog_templates.h"
#include "menu/setting_dialog_templates.h"
#include "online/game_end_dialog_template.h"
#include "online/online_dialog_templates.h"
#include "platform/ui/ui.h"
#include "ui/back_key_mng.h"
#include "ui/background_template.h"
#include "ui/desktop_key_mng.h"
#include "ui/canvas_mng.h"
#include "ui/dialog_mng.h"
#include "ui/display_mng.h"
#include "ui/screen_fit.h"

namespace {
GameObject* MakeCanvas(const char* name, int sortingOrder, bool behindWorld) {
    GameObject* o = Scene::Get().CreateObject(name);
    o->layer = "UI";
    auto* canvas = o->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->drawBehindWorld = behindWorld;
    o->AddComponent<UICanvasInitializer>();
    return o;
}

// Only clips that load are added. A missing asset leaves its name unregistered, so a later Play by
// that name ends in FindSound's warning and not in a null clip.
void RegisterClips(SEManager& se, BGMManager& bgm) {
    for (auto name : {Consts::BGM_MENU, Consts::BGM_STAGE})
        if (auto clip = AudioClip::LoadAsset(name, AudioClip::Kind::Stream))
            bgm.soundDatas.push_back({std::string(name), clip});
    for (auto name :
         {Consts::SE_BUTTON_CLICK, Consts::SE_GAME_START, Consts::SE_GAME_CLEAR, Consts::SE_GAME_OVER,
          Consts::SE_SPAWN_BLOCK, Consts::SE_TOUCH_BLOCK, Consts::SE_ITEM_GET, Consts::SE_EVOLUTION,
          Consts::SE_RELEASE_BLOCK, Consts::SE_MERGE_BIG, Consts::SE_MERGE_HUGE, Consts::SE_NEW_BEST})
        if (auto clip = AudioClip::LoadAsset(name)) se.soundDatas.push_back({std::string(name), clip, 0});
    // Four clips, MergeChain2 to MergeChain5. Consts::MergeChainLayer picks among the same names:
    // link 2 gives index 0, and link 7 is clamped to index 3, the last one.
    for (auto name : Consts::SE_MERGE_CHAIN)
        if (auto clip = AudioClip::LoadAsset(name)) se.soundDatas.push_back({std::string(name), clip, 0});
}
}  // namespace

UiScene BuildUiScene(const UiSceneConfig& config) {
    UiScene ui;

    // Only the back canvas sets drawBehindWorld, which puts the world between it and the other
    // two.
    ui.canvasBack = MakeCanvas("CanvasBack", 0, true);
    ui.canvasBack->AddComponent<CanvasBackMng>();
    ui.canvasMiddle = MakeCanvas("CanvasMiddle", 10, false);
    ui.canvasMiddle->AddComponent<CanvasMiddleMng>();
    ui.canvasFront = MakeCanvas("CanvasFront", 20, false);
    ui.canvasFront->AddComponent<CanvasFrontMng>();

    // The panel is created as a child of the front canvas, so that canvas has to be made first.
    ui.safeAreaPanelFront = Scene::Get().CreateObject(std::string(Consts::SAFE_AREA_PANEL), ui.canvasFront);
    ui.safeAreaPanelFront->layer = "UI";
    ui.safeAreaPanelFront->AddComponent<RectTransform>()->Stretch();
    ui.safeAreaPanelFront->AddComponent<SafeAreaCanvas>();

    ui.managers = Scene::Get().CreateObject("UiManagers");
    auto* se = ui.managers->AddComponent<SEManager>();
    auto* bgm = ui.managers->AddComponent<BGMManager>();
    // Init copies these lists into the dictionaries once, so it has to be called after this point:
    // an entry added later is not found by name.
    RegisterClips(*se, *bgm);

    auto* display = ui.managers->AddComponent<DisplayMng>();
    display->singleStageDisplayTemplate = config.stageTemplate;
    display->object2dMng = config.object2dMng;

    auto* dialogs = ui.managers->AddComponent<DialogMng>();
    dialogs->backgroundTemplate = MakeBackgroundTemplate();
    dialogs->pauseDialogTemplate = MakePauseDialogTemplate();
    dialogs->helpDialogTemplate = MakeHelpDialogTemplate();
    dialogs->messageDialogTemplate = MakeMessageDialogTemplate();
    dialogs->message2DialogTemplate = MakeMessage2DialogTemplate();
    dialogs->stageGameEndDialogTemplate = MakeGameEndDialogTemplate();
    // The one dialog template that depends on the config.
    dialogs->settingDialogTemplate = MakeSettingDialogTemplate(config.webSiteHost);
    dialogs->languageDialogTemplate = MakeLanguageDialogTemplate();
    dialogs->rankingDialogTemplate = MakeRankingDialogTemplate();
    dialogs->defectReportDialogTemplate = MakeDefectReportDialogTemplate();

    ui.managers->AddComponent<BackKeyMng>();
    ui.managers->AddComponent<DesktopKeyMng>();

    // The keeper goes on the camera's own object, not on the managers object. Without a camera,
    // `aspect` is ignored.
    if (config.aspectCamera) {
        auto* keeper = config.aspectCamera->gameObject().AddComponent<AspectKeeper>();
        keeper->targetCamera = Ref<Camera>(config.aspectCamera);
        keeper->aspectVec = config.aspect;
    }
    return ui;
}
