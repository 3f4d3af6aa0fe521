#include "ui/dialog_mng.h"

#include "platform/log.h"
#include "ui/abstract_dialog.h"
#include "ui/display_mng.h"

using DialogType = Consts::DialogType;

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
    if (withParam) {
        switch (dialogType) {
            case DialogType::GameEnd:
                return &stageGameEndDialogTemplate;
            case DialogType::Message:
                return &messageDialogTemplate;
            case DialogType::Message2:
                return &message2DialogTemplate;
            default:
                return nullptr;
        }
    }
    switch (dialogType) {
        case DialogType::Setting:
            return &settingDialogTemplate;
        case DialogType::DefectReport:
            return &defectReportDialogTemplate;
        case DialogType::GameOver:
            return &stageGameOverDialogTemplate;
        case DialogType::Language:
            return &languageDialogTemplate;
        case DialogType::Help:
            return &helpDialogTemplate;
        case DialogType::Pause:
            return &pauseDialogTemplate;
        case DialogType::Ranking:
            return &rankingDialogTemplate;
        default:
            return nullptr;
    }
}

GameObject* DialogMng::GoTo(DialogType dialogType) {
    const TemplateRef* t = TemplateFor(dialogType, false);
    if (!t) return CreateEmptyResult("GameObject");
    if (!*t) {
        Debug::LogError("DialogMng: no template for dialog kind " + std::to_string(int(dialogType)));
        return CreateEmptyResult("GameObject");
    }
    GameObject* go = InsTemplates(**t);
    if (!go) return CreateEmptyResult("GameObject");
    if (auto* dialog = go->GetComponent<AbstractDialog>()) dialog->InitDialog();
    if (dialogType == DialogType::GameOver) SetBackGrondPosZ(go);
    return go;
}

GameObject* DialogMng::GoToWithParam(DialogType dialogType, const std::any& param) {
    const TemplateRef* t = TemplateFor(dialogType, true);
    if (!t) return CreateEmptyResult("GameObject");
    if (!*t) {
        Debug::LogError("DialogMng: no template for dialog kind " + std::to_string(int(dialogType)));
        return CreateEmptyResult("GameObject");
    }
    GameObject* go = InsTemplates(**t);
    if (!go) return CreateEmptyResult("GameObject");
    auto* dialog = go->GetComponent<AbstractDialog>();
    if (!dialog || !dialog->SetDialogParam(param)) {
        // A half-made dialog would leave its overlay swallowing every click.
        Debug::LogError("InvalidCastException: DialogMng.GoTo for dialog kind " +
                        std::to_string(int(dialogType)) + " cannot take a parameter of type " +
                        param.type().name());
        GameObject* overlay = go->parent();
        Destroy(go);
        if (overlay && overlay != SafeAreaPanel()) Destroy(overlay);
        return CreateEmptyResult("GameObject");
    }
    dialog->InitDialog();
    return go;
}

GameObject* DialogMng::InsTemplates(const Template& t) {
    GameObject* panel = SafeAreaPanel();
    if (!panel) {
        Debug::LogError(std::string("DialogMng: no object named ") + std::string(Consts::SAFE_AREA_PANEL));
        return nullptr;
    }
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
    Vector3 p = parent->transform.localPosition();
    parent->transform.SetLocalPosition({p.x, p.y, BACKGROUND_POS_Z});
}
