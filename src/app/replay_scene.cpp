// orchard --replay: a replay played on screen at its own pace, the running
// score above it and, at the end, the score the round ended with. The back
// key or the drop key pauses and resumes it.

#include <optional>
#include <string>

#include "app/game_round_host.h"
#include "app/game_scene.h"
#include "gameplay/replay_player.h"
#include "gameplay/stage_display_mng.h"
#include "platform/app/app.h"
#include "platform/scene/input.h"
#include "platform/ui/ui.h"

namespace {

// Shows the state of the replay in the score label. Player and label are held as references and
// checked on each update, so the text just stays as it is when one of them is gone.
class ReplayView : public Component {
public:
    Ref<ReplayPlayer> player;
    Ref<Text> score;

    void LateUpdate() override {
        ReplayPlayer* p = player.get();
        Text* label = score.get();
        StageDisplayMng* stage = p ? p->Stage() : nullptr;
        if (!label || !stage) return;
        std::string why;
        // The text has three forms: the running score during play, the end score with a tick when
        // the round ended as recorded, and otherwise the score reached with a cross and the reason
        // from EndedAsRecorded.
        if (!p->done())
            label->text = std::to_string(stage->Score());
        else if (p->EndedAsRecorded(why))
            label->text = std::to_string(stage->EndScore()) + "  \u2713";
        else
            label->text = std::to_string(stage->Score()) + "  \u2717 " + why;
    }
};

}  // namespace

void BuildReplayScene(const Replay::Round& round) {
    // The round reaches its surroundings through the host, so it is set before the player is
    // built.
    UseGameRoundHost();
    ReplayPlayer* player = ReplayPlayer::Build(round);
    GameObject* canvas = Scene::Get().CreateObject("replayCanvas");
    canvas->layer = "UI";
    canvas->AddComponent<Canvas>();
    GameObject* labelObject = Scene::Get().CreateObject("textScore", canvas);
    auto* label = labelObject->AddComponent<Text>();
    label->fontSize = 96;
    label->bold = true;
    label->color = Color::Hex(0x5A3A22);
    label->outlineColor = Color::White();
    label->outlineWidth = 4;
    label->text = "0";
    auto* rect = labelObject->GetComponent<RectTransform>();
    rect->SetAnchors({0.5f, 1}, {0.5f, 1});
    // With the pivot on the top edge, the label begins 180 units below the top of the canvas and
    // ends at 180 + 140 = 320.
    rect->pivot = {0.5f, 1};
    rect->anchoredPosition = {0, -180};
    rect->sizeDelta = {1000, 140};
    auto* view = canvas->AddComponent<ReplayView>();
    view->player = player;
    view->score = label;

    // Gives the app the time of the next recorded frame, or nothing while paused, after the end or
    // once the player is gone. The pause flag lives in the lambda and lasts from call to call.
    App::SetFrameSource([ref = Ref<ReplayPlayer>(player), paused = false]() mutable -> std::optional<double> {
        // The keys are read before the pause test below; after it, a paused replay could not be
        // resumed.
        if (Input::backKeyDown() || Input::GetButtonDown(GameButton::Drop)) paused = !paused;
        ReplayPlayer* p = ref.get();
        if (!p || paused || p->done()) return std::nullopt;
        return double(p->nextFrameTime());
    });
}
