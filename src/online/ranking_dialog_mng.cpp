/*
 * Runs the ranking dialog from the toggles that choose a list to the rows on screen. A toggle that
 * goes on enters CommonGetRank, which either starts the coroutine that asks RequestDataMng or
 * builds the list from the player's stored scores. Both paths keep the container in tmpListDic
 * under its rank type and period, and SetListValue shows it from there. Since a fetch suspends,
 * the selection, the request manager and the cache are read again when it resumes. Ending a name
 * edit saves the name, sends it and drops cached lists that carry the old one.
 */
#include "online/ranking_dialog_mng.h"

#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "online/check_utility.h"
#include "online/rank_caption.h"
#include "online/request_data_mng.h"
#include "ui/toggle_info.h"

void RankListElement::SetValue(int rank, const std::string& name, const std::string& value,
                               const std::string& unit) {
    if (textRank) textRank->text = std::to_string(rank);
    if (textName) textName->text = name;
    if (textValue) textValue->text = value + unit;
    // Rows are always new copies of the template, so a medal is never taken back.
    Ref<GameObject>* medals[] = {&trophy1, &trophy2, &trophy3};
    if (rank >= 1 && rank <= 3)
        if (GameObject* medal = medals[rank - 1]->get()) medal->SetActive(true);
}

namespace {
// Null when the group is missing or no toggle that is on carries a ToggleInfo; the two Selected
// functions turn that into Online and Today.
ToggleInfo* InfoOfOn(const Ref<ToggleGroup>& group) {
    if (!group) return nullptr;
    for (Toggle* t : group->ActiveToggles())
        if (auto* info = t->gameObject().GetComponent<ToggleInfo>()) return info;
    return nullptr;
}
}  // namespace

void RankingDialogMng::InitDialog() {
    FixDialog = [](DialogResult) {};
    const CommonDataMng* data = CommonDataMng::Instance.get();
    // Before any handler is bound, so neither the filter nor a fetch runs.
    if (data && !data->User_Name().empty() && inputFieldName)
        inputFieldName->SetTextWithoutNotify(data->User_Name());
    if (toggleGroupPeriod)
        for (const Ref<Toggle>& t : toggleGroupPeriod->toggles()) {
            auto* info = t ? t->gameObject().GetComponent<ToggleInfo>() : nullptr;
            if (info && info->Period() == Consts::Period::Today) {
                t->SetIsOn(true);
                break;
            }
        }

    HookUpButton(closeCustomButton.get(), &RankingDialogMng::OnClickCloseButton);
    SetParentBackGroundCloseCallBack();
    // The listeners capture this Ref instead of the bare pointer and test it on each call, so an
    // event whose dialog is gone is ignored.
    Ref<RankingDialogMng> self(this);
    if (InputField* field = inputFieldName.get()) {
        field->onEndEdit.AddListener([self](const std::string& v) {
            if (RankingDialogMng* d = self.get()) d->OnInputEndEditName(v);
        });
        field->onValueChanged.AddListener([self](const std::string& v) {
            if (RankingDialogMng* d = self.get()) d->OnInputValueChangedName(v);
        });
    }
    auto bind = [self](const Ref<ToggleGroup>& group, void (RankingDialogMng::*handler)(bool)) {
        if (!group) return;
        for (const Ref<Toggle>& t : group->toggles())
            if (t)
                t->onValueChanged.AddListener([self, handler](bool on) {
                    if (RankingDialogMng* d = self.get()) (d->*handler)(on);
                });
    };
    bind(toggleGroupPeriod, &RankingDialogMng::OnValueChangedTogglePeriod);
    bind(toggleGroupRankType, &RankingDialogMng::OnValueChangedToggleRankType);

    // Must come before the first load: GetRank puts its container under contentObj, where
    // ClearInfo destroys every child.
    ClearInfo();
    StartTask(GetRank());
}

void RankingDialogMng::OnClickCloseButton() {
    // A second click while the dialog is closing would otherwise run OnClose again.
    if (IsClosing() || IsClosed()) return;
    OnClose(canvasGroup.get());
}

bool RankingDialogMng::CheckNetwork() const {
    return CheckUtility::CheckNetworkConnect();
}

// A switch can report both the toggle that goes off and the one that comes on; acting on true
// alone loads the list once.
void RankingDialogMng::OnValueChangedToggleRankType(bool value) {
    if (value) CommonGetRank();
}

void RankingDialogMng::OnValueChangedTogglePeriod(bool value) {
    if (value) CommonGetRank();
}

Consts::RankType RankingDialogMng::SelectedRankType() const {
    ToggleInfo* info = InfoOfOn(toggleGroupRankType);
    return info ? info->RankType() : Consts::RankType::Online;
}

Consts::Period RankingDialogMng::SelectedPeriod() const {
    ToggleInfo* info = InfoOfOn(toggleGroupPeriod);
    return info ? info->Period() : Consts::Period::Today;
}

void RankingDialogMng::CommonGetRank() {
    if (SelectedRankType() == Consts::RankType::Online) {
        if (myRankRoot) myRankRoot->SetActive(true);
        StartTask(GetRank());
    } else {
        // The player's own scores have no place among other players, so the rank panel is hidden
        // instead of showing the dash that SetMyRank writes for 0.
        if (myRankRoot) myRankRoot->SetActive(false);
        GetMyRank();
    }
}

Task RankingDialogMng::GetRank() {
    // The old list is hidden first, so a failed request leaves no rows that belong to another
    // choice. The network check precedes the cache lookup, so without a connection a list fetched
    // earlier stays hidden too.
    SetInActiveList();
    if (!CheckNetwork()) co_return;
    Consts::RankType rankType = SelectedRankType();
    Consts::Period period = SelectedPeriod();
    ScrollToTop();
    if (tmpListDic.count({rankType, period})) {
        SetListValue(rankType, period);
        co_return;
    }
    RequestDataMng* rdm = RequestDataMng::Instance.get();
    if (!rdm) co_return;
    co_await StartTask(rdm->GetRankDisplayInfo(period));
    // The manager may have gone during the wait, so its pointer is taken again before the flag and
    // the record are read.
    rdm = RequestDataMng::Instance.get();
    if (!rdm || !rdm->RequetResultFlags().isSuccess_GetRankDispInfo) co_return;
    // Two fetches of one list in flight: the first answer fills the entry, the second changes nothing.
    // Kept under the choice it was fetched for, even when the player has switched since.
    auto key = std::make_pair(rankType, period);
    if (tmpListDic.count(key)) co_return;
    GameObject* list = NewList();
    if (!list) co_return;
    // This refers to the manager's own record, which its next fetch clears, so no co_await may
    // come between here and the last row.
    const ::RankDisplayInfo& info = rdm->RankDisplayInfo();
    // Stored even when the answer has no rows: an empty ranking is not fetched again until
    // ForgetLists or ClearInfo removes the entry.
    tmpListDic[key] = TmpRankInfo{Ref<GameObject>(list), info.myRank};
    SetMyRank(info.myRank);
    int counter = 1;
    for (const RankDisplayList& entry : info.rankList) AddRow(list, counter++, entry.user_name, entry.score);
    SetContentHeight(list);
    // Another choice may be on by now: show this list only if it is still the one asked for.
    SetInActiveList();
    SetListValue(SelectedRankType(), SelectedPeriod());
}

void RankingDialogMng::GetMyRank() {
    // Nothing here waits, so unlike in GetRank the choice read below is still the current one when
    // the list is shown.
    SetInActiveList();
    Consts::RankType rankType = SelectedRankType();
    Consts::Period period = SelectedPeriod();
    ScrollToTop();
    if (tmpListDic.count({rankType, period})) {
        SetListValue(rankType, period);
        return;
    }
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (!data) return;
    // A period other than EntireDuration and Month takes today's scores. Their order is used as it
    // comes: element 0 becomes place 1, and rows stop at RANK_DIALOG_MAX_NUM or at the last score.
    auto scores = period == Consts::Period::EntireDuration ? data->GetScoresAll()
                  : period == Consts::Period::Month        ? data->GetScoresLastMonth()
                                                           : data->GetScoresLastToday();
    GameObject* list = NewList();
    if (!list) return;
    tmpListDic[{rankType, period}] = TmpRankInfo{Ref<GameObject>(list), 0};
    // Every row is the player's own, so each carries his name.
    for (int place = 1; place <= Consts::RANK_DIALOG_MAX_NUM && size_t(place) <= scores.size(); ++place)
        AddRow(list, place, data->User_Name(), scores[size_t(place - 1)].second.second);
    SetContentHeight(list);
    SetListValue(rankType, period);
}

// Hides nothing itself, so callers run SetInActiveList first. A choice that is not cached, or
// whose container is gone, changes nothing; GetRank relies on this when the player has moved on to
// a list that is still being fetched.
void RankingDialogMng::SetListValue(Consts::RankType rankType, Consts::Period period) {
    auto it = tmpListDic.find({rankType, period});
    if (it == tmpListDic.end() || !it->second.listParent) return;
    it->second.listParent->SetActive(true);
    SetContentHeight(it->second.listParent.get());
    SetMyRank(it->second.myRank);
}

void RankingDialogMng::SetMyRank(uint32_t rank) {
    if (!textMyRank) return;
    textMyRank->text = rank == 0 ? "-" : RankCaption::Of(rank);
}

// Finds the lists by their VerticalLayoutGroup and not through tmpListDic, so other children of
// contentObj keep their state.
void RankingDialogMng::SetInActiveList() {
    if (!contentObj) return;
    for (GameObject* child : contentObj->children())
        if (child->activeSelf() && child->GetComponent<VerticalLayoutGroup>()) child->SetActive(false);
}

void RankingDialogMng::SetContentHeight(GameObject* parent) {
    if (!parent) return;
    auto* rt = parent->GetComponent<RectTransform>();
    const auto& rows = parent->children();
    GameObject* first = nullptr;
    for (GameObject* r : rows)
        if (r->activeSelf()) {
            first = r;
            break;
        }
    if (!rt || !first) return;
    auto* rowRt = first->GetComponent<RectTransform>();
    if (!rowRt) return;
    // One row's height stands for all of them, so the rows must be equally tall: 20 rows of 40
    // units give 800. The count takes in every child, while the measured row is the first active
    // one. Without an active row the function has returned by now, and the content keeps its
    // previous height.
    float height = rowRt->size().y * float(rows.size());
    rt->sizeDelta.y = height;
    // The scroll view's content is as tall as the list it shows.
    if (auto* content = contentObj ? contentObj->GetComponent<RectTransform>() : nullptr)
        content->sizeDelta.y = height;
}

void RankingDialogMng::ClearInfo() {
    // The loop runs over a copy because destroying a child can change the list it is taken from.
    if (contentObj)
        for (GameObject* child : std::vector<GameObject*>(contentObj->children())) DestroyImmediate(child);
    tmpListDic.clear();
}

void RankingDialogMng::ForgetLists(Consts::RankType rankType) {
    for (auto it = tmpListDic.begin(); it != tmpListDic.end();) {
        if (it->first.first != rankType) {
            ++it;
            continue;
        }
        if (GameObject* list = it->second.listParent.get()) DestroyImmediate(list);
        // erase returns the following entry, so the loop header does not advance by itself.
        it = tmpListDic.erase(it);
    }
    // With its entries gone, the type on show misses the cache and is loaded again; the other type
    // waits until it is chosen.
    if (SelectedRankType() == rankType) CommonGetRank();
}

GameObject* RankingDialogMng::NewList() {
    // Both callers return on null before they cache anything, so the next selection tries again.
    if (!contentObj || !listParentTemplate) return nullptr;
    return Instantiate(*listParentTemplate, contentObj.get());
}

void RankingDialogMng::AddRow(GameObject* list, int place, const std::string& name, uint32_t score) {
    if (!listTemplate) return;
    GameObject* row = Instantiate(*listTemplate, list);
    if (auto* element = row ? row->GetComponentInChildren<RankListElement>(true) : nullptr)
        element->SetValue(place, name, std::to_string(score), "");
}

void RankingDialogMng::ScrollToTop() {
    if (ScrollRect* scroll = scrollRect.get()) scroll->SetVerticalNormalizedPosition(0);
}

void RankingDialogMng::OnInputValueChangedName(const std::string& newValue) {
    std::string filtered = NameFilter::Apply(newValue, size_t(std::max(0, maxCharacters)));
    // Written back only if the filter changed something, and without notifying, since a
    // notification would bring the corrected text back into this handler. A negative maxCharacters
    // counts as 0.
    if (inputFieldName && filtered != newValue) inputFieldName->SetTextWithoutNotify(filtered);
}

void RankingDialogMng::OnInputEndEditName(const std::string& inputValue) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    if (!data) return;
    // Compared before SetUser_Name overwrites the old name.
    bool renamed = inputValue != data->User_Name();
    data->SetUser_Name(inputValue);
    SaveMng::Save(Consts::SAVE_USER_NAME, std::string_view(inputValue));
    // Must follow SetUser_Name: the list on show may be rebuilt at once, and its rows take the
    // name from CommonDataMng.
    if (renamed) ForgetLists(Consts::RankType::MySelf);
    // An empty name, or one entered without a connection, is saved locally but not sent. An
    // unchanged name is still sent.
    if (inputValue.empty() || !CheckNetwork()) return;
    if (data->User_Id() != 0)
        StartTask(UpdateUserName(inputValue));
    else
        StartTask(InsertUserName(inputValue));
}

// The name is taken by value because the coroutine still needs it after the caller's string may be
// gone.
Task RankingDialogMng::InsertUserName(std::string name) {
    RequestDataMng* rdm = RequestDataMng::Instance.get();
    if (!rdm) co_return;
    co_await StartTask(rdm->InsertUser(name));
    rdm = RequestDataMng::Instance.get();
    CommonDataMng* data = CommonDataMng::Instance.get();
    if (!rdm || !data || !rdm->RequetResultFlags().isSuccess_InsertUser) co_return;
    // Another request may have given the player an id during the wait; the new one is taken only
    // while there is none.
    if (data->User_Id() == 0) rdm->AdoptId(rdm->User_id());
}

Task RankingDialogMng::UpdateUserName(std::string name) {
    RequestDataMng* rdm = RequestDataMng::Instance.get();
    if (!rdm) co_return;
    co_await StartTask(rdm->UpdateUser(name));
    // The server no longer knew our id, which is dropped now: the name registers anew.
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (data && data->User_Id() == 0) co_await StartTask(InsertUserName(name));
    // The server's lists name the player as he was when they were fetched.
    rdm = RequestDataMng::Instance.get();
    if (rdm && rdm->RequetResultFlags().isSuccess_UpdateUser) ForgetLists(Consts::RankType::Online);
}
