/*
 * Puts a round's score and rank on the clipboard as text, saves a picture of the screen and opens
 * a message that reports the outcome. Sheet takes the score, the rank and the things to keep out
 * of the picture from the open game end dialog and hands them to Share, which does the work. Share
 * changes the scene only while the picture is taken and restores it before the message opens. It
 * reports success only when both the copy and the picture worked.
 */
#include "online/score_share.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/consts.h"
#include "menu/message_dialog_mng.h"
#include "online/game_end_dialog_mng.h"
#include "online/rank_caption.h"
#include "platform/app/app.h"
#include "platform/scene/datetime.h"
#include "platform/scene/log.h"
#include "platform/services/share.h"
#include "platform/ui/localization.h"
#include "ui/dialog_mng.h"

namespace {

constexpr std::string_view KEY_TEXT = "ShareText";
constexpr std::string_view KEY_TEXT_NO_RANK = "ShareTextNoRank";
// This key and the next serve twice: as the message dialog's key and as the name of the text
// looked up for it.
constexpr std::string_view KEY_SAVED = "ShareSaved";
constexpr std::string_view KEY_FAILED = "ShareFailed";

// Replaces "{0}", "{1}" ... with the values: numbers, ranks and names, never words.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    // A value's position gives its mark: "{0} points, {1}" with "120" and "3" becomes "120 points,
    // 3".
    int i = 0;
    for (const std::string& v : values) {
        std::string mark = "{" + std::to_string(i++) + "}";
        // The search resumes behind the inserted value; otherwise a value holding its own mark
        // would be replaced forever.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + v.size()))
            text.replace(at, mark.size(), v);
    }
    return text;
}

// Opens the dialog under `key`, then overwrites its label with the finished text, because the
// values are known only here.
void ShowMessage(std::string_view key, const std::string& text) {
    DialogMng* dialogs = DialogMng::Instance.get();
    if (!dialogs) return;
    GameObject* o = dialogs->GoTo(Consts::DialogType::Message, std::string(key));
    auto* dialog = o ? o->GetComponentInChildren<MessageDialogMng>(true) : nullptr;
    if (!dialog || !dialog->messageText) return;
    if (auto* label = dialog->messageText->GetComponentInChildren<::Text>(true)) label->text = text;
}

}  // namespace

namespace ScoreShare {

std::function<bool(const std::string&)> takePicture = App::Screenshot;

std::string Text(uint32_t score, uint32_t rank) {
    std::string table(Localization::DEFAULT_TABLE);
    if (rank == 0) return Fill(Localization::GetString(table, KEY_TEXT_NO_RANK), {std::to_string(score)});
    return Fill(Localization::GetString(table, KEY_TEXT), {std::to_string(score), RankCaption::Of(rank)});
}

bool Share(uint32_t score, uint32_t rank, const std::vector<GameObject*>& hide,
           const std::vector<Graphic*>& clear) {
    // Does not depend on the picture, so the text can be copied even when no file is written.
    bool copied = Share::SetClipboardText(Text(score, rank));
    DateTime now = DateTime::Now();
    char stem[40];
    // 9 March 2025, 14:05:07 gives "orchard-20250309-140507", so the names sort by time.
    std::snprintf(stem, sizeof stem, "orchard-%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(),
                  now.Hour(), now.Minute(), now.Second());
    std::string path = Share::NewPicturePath(stem);
    bool saved = false;
    if (!path.empty()) {
        // Remembers only what was on, so that restoring does not switch on objects that were off
        // before.
        std::vector<GameObject*> hidden;
        for (GameObject* o : hide)
            if (o && o->activeSelf()) o->SetActive(false), hidden.push_back(o);
        std::vector<Graphic*> cleared;
        for (Graphic* g : clear)
            if (g && g->enabled()) g->SetEnabled(false), cleared.push_back(g);
        // App::Screenshot renders before it saves, so the changes above show without waiting for a
        // frame.
        saved = takePicture && takePicture(path);
        for (GameObject* o : hidden) o->SetActive(true);
        for (Graphic* g : cleared) g->SetEnabled(true);
    }
    std::string table(Localization::DEFAULT_TABLE);
    if (saved && copied) {
        // The file's name and its folder's, never the whole path: it would
        // run over the message's lines.
        std::filesystem::path file(path);
        ShowMessage(KEY_SAVED, Fill(Localization::GetString(table, KEY_SAVED),
                                    {file.filename().string(), file.parent_path().filename().string()}));
        return true;
    }
    ShowMessage(KEY_FAILED, Localization::GetString(table, KEY_FAILED));
    return false;
}

bool Sheet(const std::string&, const std::string&, std::string& error) {
    GameObject* o = GameObject::Find("GameEndDialogMng");
    const GameEndDialogMng* dialog = o ? o->GetComponent<GameEndDialogMng>() : nullptr;
    if (!dialog) {
        error = "Share: no round result to share";
        return false;
    }
    // The field and the result without the ad over them or the overlay's shade.
    std::vector<GameObject*> hide;
    for (const char* ad : {"BannerAdView", "InterstitialAdView", "RewardedAdView", "AppOpenAdView"})
        if (GameObject* view = GameObject::Find(ad)) hide.push_back(view);
    std::vector<Graphic*> clear;
    // Disables only the parent's own graphics; the parent stays active, and with it the dialog in
    // the picture.
    if (GameObject* overlay = o->parent())
        for (Graphic* g : overlay->GetComponents<Graphic>()) clear.push_back(g);
    if (Share(dialog->param.score, dialog->RoundRank(), hide, clear)) return true;
    error = "Share: the picture or the text could not be shared";
    return false;
}

}  // namespace ScoreShare
