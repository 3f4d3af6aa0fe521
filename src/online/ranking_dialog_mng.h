#pragma once
// The ranking dialog: the server's ranking for today, the month or all time
// with the player's own rank, or the player's own scores for the same period.
// Each (rank type, period) list is built once per opening and then only shown
// and hidden, until a rename: the lists that show the name are built again.
// The same dialog holds the player's name, filtered as it is typed, saved and
// sent when editing ends (registering a player without an id).

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/consts.h"
#include "platform/scene/task.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_input_field.h"
#include "platform/ui/ui_scroll.h"
#include "protocol/name_filter.h"
#include "ui/abstract_dialog.h"
#include "ui/custom_button.h"

// One row of a list: the place with a medal for the first three, a name and a value.
class RankListElement : public Component {
public:
    // Template values.
    Ref<GameObject> trophy1, trophy2, trophy3;  // hidden in the template
    Ref<Text> textRank, textName, textValue;

    void SetValue(int rank, const std::string& name, const std::string& value, const std::string& unit);
};

class RankingDialogMng : public AbstractDialog {
public:
    struct TmpRankInfo {
        Ref<GameObject> listParent;
        uint32_t myRank = 0;  // the server's for a server list; 0 for an own list
    };

    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;
    Ref<Text> textMyRank;  // the rank as an ordinal of the language (RankCaption)
    Ref<ToggleGroup> toggleGroupRankType;
    Ref<ToggleGroup> toggleGroupSize;  // nothing reads it
    Ref<ToggleGroup> toggleGroupPeriod;
    Ref<GameObject> myRankRoot;
    Ref<ScrollRect> scrollRect;
    Ref<GameObject> contentObj;
    TemplateRef listParentTemplate;  // a container that stacks its rows
    TemplateRef listTemplate;        // one row, carrying a RankListElement
    std::map<std::pair<Consts::RankType, Consts::Period>, TmpRankInfo> tmpListDic;
    Ref<Text> textTranslationPiece;
    Ref<InputField> inputFieldName;
    int maxCharacters = int(NameFilter::MAX_CHARACTERS);  // UTF-16 units

    void InitDialog() override;
    CustomButton* CancelButton() override { return closeCustomButton.get(); }
    void OnValueChangedToggleRankType(bool value);
    void OnValueChangedTogglePeriod(bool value);
    void OnInputValueChangedName(const std::string& newValue);
    void OnInputEndEditName(const std::string& inputValue);
    void CommonGetRank();
    void GetMyRank();
    void SetListValue(Consts::RankType rankType, Consts::Period period);
    void SetMyRank(uint32_t rank);
    void SetInActiveList();
    void SetContentHeight(GameObject* parent);
    void ClearInfo();
    // The cached lists of one rank type are dropped (the name in them
    // changed); the one shown is built again at once.
    void ForgetLists(Consts::RankType rankType);
    bool CheckNetwork() const;

protected:
    void OnClickCloseButton() override;

private:
    Task GetRank();
    Task InsertUserName(std::string name);
    Task UpdateUserName(std::string name);
    Consts::RankType SelectedRankType() const;
    Consts::Period SelectedPeriod() const;
    GameObject* NewList();
    void AddRow(GameObject* list, int place, const std::string& name, uint32_t score);
    void ScrollToTop();
};
