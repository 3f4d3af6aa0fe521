#pragma once
// Opens dialogs by kind over the current screen. Each dialog is built from
// its template inside a fresh background overlay, as the last child of the
// front safe-area panel, so later dialogs draw above earlier ones.

#include <any>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/consts.h"
#include "core/manager.h"
#include "platform/scene/scene.h"

class AbstractDialog;

class DialogMng : public Component, public Manager<DialogMng> {
public:
    // Scene values: one template per dialog, and the overlay (its root carries
    // BackGroundMng and an Image).
    TemplateRef settingDialogTemplate;
    TemplateRef defectReportDialogTemplate;
    TemplateRef stageGameEndDialogTemplate;
    TemplateRef stageGameOverDialogTemplate;
    TemplateRef languageDialogTemplate;
    TemplateRef helpDialogTemplate;
    TemplateRef messageDialogTemplate;
    TemplateRef message2DialogTemplate;
    TemplateRef pauseDialogTemplate;
    TemplateRef rankingDialogTemplate;
    TemplateRef backgroundTemplate;

    static constexpr float BACKGROUND_POS_Z = -100;

    void OnCreate() override;
    void OnFirstFrame() override;

    // Kinds that need no parameter: Setting, DefectReport, GameOver, Language,
    // Help, Pause, Ranking. Others open nothing and give an empty object.
    GameObject* GoTo(Consts::DialogType dialogType);
    // Kinds with a parameter: GameEnd (GameEndDialogParam), Message and
    // Message2 (the localisation key as a string). Others open nothing; a
    // parameter of another type logs an error, opens nothing and runs no
    // InitDialog.
    template <class T>
    GameObject* GoTo(Consts::DialogType dialogType, T param) {
        std::any boxed = ToAny(std::move(param));
        return Open(dialogType, &boxed);
    }

    // The topmost open dialog that is not already closing, or null.
    AbstractDialog* TopDialog();

private:
    // The template that GoTo (withParam false) or GoTo<T> uses for a kind, or null.
    const TemplateRef* TemplateFor(Consts::DialogType dialogType, bool withParam) const;
    template <class T>
    static std::any ToAny(T param) {
        if constexpr (std::is_same_v<T, std::string_view> ||
                      (std::is_convertible_v<T, std::string> && !std::is_same_v<T, std::nullptr_t>))
            return std::any(std::string(param));
        else
            return std::any(std::move(param));
    }
    // Both GoTo forms: `param` is null for the kinds that take none.
    GameObject* Open(Consts::DialogType dialogType, const std::any* param);
    GameObject* InsTemplates(const Template& t);
    void SetBackGrondPosZ(GameObject* go);
    GameObject* SafeAreaPanel();

    Ref<GameObject> _safeAreaPanel;
};
