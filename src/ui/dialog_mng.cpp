/*
 * Opens dialogs from templates and finds the topmost one. Both GoTo forms end in Open, which picks
 * a template by kind, has InsTemplates build an overlay under the safe-area panel with the dialog
 * inside, hands over the parameter and then calls InitDialog. TopDialog relies on that same
 * nesting of panel, overlay and dialog. When nothing can be opened, callers get an empty object
 * instead of null.
 */
#include "ui/dialog_mng.h"

#include <span>

#include "platform/scene/log.h"
#include "ui/abstract_dialog.h"
#include "ui/display_mng.h"

using DialogType = Consts::DialogType;

namespace {
// Holds a pointer to member, not a template, so the tables can be constant while the template is
// read from the instance at call time.
struct TemplateSlot {
    DialogType kind;
    TemplateRef DialogMng::*field;
};

// Kinds that GoTo opens without a parameter.
constexpr TemplateSlot PLAIN_DIALOGS[] = {
    {DialogType::Setting, &DialogMng::settingDialogTemplate},
    {DialogType::DefectReport, &DialogMng::defectReportDialogTemplate},
    {DialogType::GameOver, &DialogMng::stageGameOverDialogTemplate},
    {DialogType::Language, &DialogMng::languageDialogTemplate},
    {DialogType::Help, &DialogMng::helpDialogTemplate},
    {DialogType::Pause, &DialogMng::pauseDialogTemplate},
    {DialogType::Ranking, &DialogMng::rankingDialogTemplate},
};

// Kinds that GoTo<T> opens with their parameter.
constexpr TemplateSlot PARAM_DIALOGS[] = {
    {DialogType::GameEnd, &DialogMng::stageGameEndDialogTemplate},
    {DialogType::Message, &DialogMng::messageDialogTemplate},
    {DialogType::Message2, &DialogMng::message2DialogTemplate},
};
}  // namespace

void DialogMng::OnCreate() {
    RegisterInstance(this);
}

void DialogMng::OnFirstFrame() {
    _safeAreaPanel = GameObject::Find(Consts::SAFE_AREA_PANEL);
}

// Looked up again when asked for before the first frame or after the panel went.
GameObject* DialogMng::SafeAreaPanel() {
    if (!_safeAreaPanel) _safeAreaPanel = GameObject::Find(Consts::SAFE_AREA_PANEL);
    return _safeAreaPanel.get();
}

const TemplateRef* DialogMng::TemplateFor(DialogType dialogType, bool withParam) const {
    // The form of the call selects the table, so a kind used with the wrong form is not found:
    // Message without a parameter gives null.
    for (const TemplateSlot& slot : withParam ? std::span<const TemplateSlot>(PARAM_DIALOGS)
                                              : std::span<const TemplateSlot>(PLAIN_DIALOGS))
        if (slot.kind == dialogType) return &(this->*slot.field);
    return nullptr;
}

// Each dialog is the child of its own overlay, and later overlays are later children.
AbstractDialog* DialogMng::TopDialog() {
    GameObject* panel = SafeAreaPanel();
    if (!panel) return nullptr;
    const auto& overlays = panel->children();
    // Walked from the last child back, since the last one is drawn on top.
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        // Destroyed overlays can still be listed as children for a while, so they are passed over
        // here.
        if (!(*it)->activeInHierarchy() || (*it)->isPendingDestroy()) continue;
        for (GameObject* child : (*it)->children())
            if (auto* dialog = child->GetComponent<AbstractDialog>();
                dialog && !dialog->IsClosing() && !dialog->IsClosed())
                return dialog;
    }
    return nullptr;
}

GameObject* DialogMng::GoTo(DialogType dialogType) {
    return Open(dialogType, nullptr);
}

GameObject* DialogMng::Open(DialogType dialogType, const std::any* param) {
    const TemplateRef* t = TemplateFor(dialogType, param != nullptr);
    if (!t) return CreateEmptyResult("GameObject");
    // Here the kind is known but its template was not assigned; an unknown kind left above without
    // a log line.
    if (!*t) {
        Debug::LogError("DialogMng: no template for dialog kind " + std::to_string(int(dialogType)));
        return CreateEmptyResult("GameObject");
    }
    GameObject* go = InsTemplates(**t);
    if (!go) return CreateEmptyResult("GameObject");
    auto* dialog = go->GetComponent<AbstractDialog>();
    // The parameter goes in before InitDialog, so the dialog can use it while it initialises. A
    // null param skips this check.
    if (param && (!dialog || !dialog->SetDialogParam(*param))) {
        // A half-made dialog would leave its overlay swallowing every click.
        Debug::LogError("InvalidCastException: DialogMng.GoTo for dialog kind " +
                        std::to_string(int(dialogType)) + " cannot take a parameter of type " +
                        param->type().name());
        // The parent is read before the dialog is destroyed, while the link to it is still
        // certain.
        GameObject* overlay = go->parent();
        Destroy(go);
        // The comparison keeps the shared safe-area panel from being destroyed along with a failed
        // dialog.
        if (overlay && overlay != SafeAreaPanel()) Destroy(overlay);
        return CreateEmptyResult("GameObject");
    }
    if (dialog) dialog->InitDialog();
    if (dialogType == DialogType::GameOver) SetBackGrondPosZ(go);
    return go;
}

GameObject* DialogMng::InsTemplates(const Template& t) {
    GameObject* panel = SafeAreaPanel();
    if (!panel) {
        Debug::LogError(std::string("DialogMng: no object named ") + std::string(Consts::SAFE_AREA_PANEL));
        return nullptr;
    }
    // The overlay is created first and becomes the dialog's parent, so destroying it takes the
    // dialog along.
    GameObject* overlay = backgroundTemplate ? Instantiate(*backgroundTemplate, panel) : nullptr;
    if (!overlay) {
        Debug::LogError("DialogMng: no background template");
        return nullptr;
    }
    return Instantiate(t, overlay);
}

void DialogMng::SetBackGrondPosZ(GameObject* go) {
    GameObject* parent = go->parent();
    if (!parent) return;
    // Only z changes, to -100; x and y keep the overlay where it was laid out.
    Vector3 p = parent->transform.localPosition();
    parent->transform.SetLocalPosition({p.x, p.y, BACKGROUND_POS_Z});
}
