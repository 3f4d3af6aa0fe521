/*
 * Puts the whole game scene together and wires its parts to each other. Later steps use what
 * earlier ones return: the view places the camera and the play field, the field goes into the UI
 * configuration, and the canvases from the UI builder carry the backdrop and the home screen. The
 * references between managers are filled in by hand here, so a step that is moved must stay behind
 * the objects it uses.
 */
#include "app/game_scene.h"

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "ads/share_controller.h"
#include "ads/store_review_mng.h"
#include "app/game_round_host.h"
#include "app/ui_scene.h"
#include "core/common_data_mng.h"
#include "core/game_manager.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/play_field_builder.h"
#include "gameplay/stage_layout.h"
#include "gameplay/stage_template.h"
#include "menu/menu_display_layout.h"
#include "menu/menu_display_mng.h"
#include "menu/setting_dialog_mng.h"
#include "online/request_data_mng.h"
#include "online/score_share.h"
#include "platform/app/app.h"
#include "platform/render/render.h"
#include "platform/services/main_thread_dispatcher.h"
#include "platform/services/store_review.h"
#include "platform/ui/ui.h"
#include "ui/canvas_mng.h"

// The scene in creation order: global state, the play camera and field, the
// ad managers and the ranking client, the canvases with the screen and dialog
// managers, then the home screen, whose start-up brings up language, sound,
// ads and the saved data.
void BuildGameScene() {
    UseGameRoundHost();
    Scene& scene = Scene::Get();
    GameObject* core = scene.CreateObject("GameManager");
    core->AddComponent<GameManager>();
    core->AddComponent<CommonDataMng>();
    core->AddComponent<SetupNativeLeakDetection>();
    core->AddComponent<IDFA>();

    // Computed once and given to both camera and field, so the two agree on the same screen and
    // safe area.
    StageLayout::View view = StageLayout::ComputeView(Screen::width(), Screen::height(), Screen::safeArea());
    PlayFieldBuilder::BuildCamera(view);
    Object2DMng* field = PlayFieldBuilder::BuildPlayField(view);

    GameObject* ads = scene.CreateObject("AdsMng");
    ads->AddComponent<AdNetworkMng>();
    ads->AddComponent<AdsMovieMng>();
    ads->AddComponent<StoreReviewMng>();

    scene.CreateObject("RequestDataMng")->AddComponent<RequestDataMng>();
    // ShareController has no sheet of its own; until this is set, a share ends in a logged error.
    ShareController::shareSheet = ScoreShare::Sheet;

    UiSceneConfig config;
    // The stage template is made from the field's own "gameOverLine" object, so the field must be
    // built before this.
    config.stageTemplate = MakeStageTemplate(field->gameObject().FindChild("gameOverLine"));
    config.object2dMng = field;
    config.webSiteHost = App::config().webHost;
    // "Rate the game" opens the store page, by default the publisher's site.
    std::string site = config.webSiteHost.empty() ? std::string(SettingDialogMng::DEFAULT_WEB_SITE_HOST)
                                                  : config.webSiteHost;
    // Three choices in order: a configured store page as it stands, else the root page of the
    // configured web host, else that of the default host.
    StoreReview::SetStorePage(App::config().storePage.empty() ? "https://" + site + "/"
                                                              : App::config().storePage);
    UiScene ui = BuildUiScene(config);

    StageBackdrop backdrop = BuildStageBackdrop(*ui.canvasBack);
    // The backdrop is drawn either way; its box and ad frame are handed over only when the manager
    // of the back canvas exists.
    if (CanvasBackMng* back = CanvasBackMng::Instance.get()) {
        back->box = backdrop.box;
        back->adsFrame = backdrop.adsFrame;
    }

    MenuDisplayMng* home = BuildMenuDisplay(*ui.safeAreaPanelFront);
    home->displayMng = Ref<GameObject>(ui.managers);
    home->AdsMng = Ref<GameObject>(ads);
    // Only the recipe is stored: the dispatcher component is added when an object is made from the
    // template, not here.
    home->mainThreadDispatcher = std::make_shared<Template>(
        "MainThreadDispatcher", [](GameObject& root) { root.AddComponent<MainThreadDispatcher>(); });
}
