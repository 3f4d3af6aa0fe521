/*
 * Takes a typed report from the input field to RequestDataMng and shows the outcome before the
 * dialog closes. InitDialog hooks up the buttons and the field, whose changes switch the send
 * button on and off. A send tap starts the SendReport task, which raises _sending, covers the
 * screen, waits for the request, sets the result text and closes after a pause. _sending is not
 * lowered again, so one dialog sends at most one report.
 */
#include "online/defect_report_dialog_mng.h"

#include "core/consts.h"
#include "online/request_data_mng.h"
#include "platform/render/render.h"
#include "platform/ui/localization.h"

namespace {
constexpr std::string_view ZERO_WIDTH_SPACE = "\xE2\x80\x8B";
}

void DefectReportDialogMng::InitDialog() {
    FixDialog = [](DialogResult) {};
    HookUpButton(closeCustomButton.get(), &DefectReportDialogMng::OnClickCancelButton);
    SetParentBackGroundCloseCallBack();
    if (CustomButton* send = sendCustomButton.get()) {
        send->SetEnabled(false);
        HookUpButton(send, &DefectReportDialogMng::OnClickSendButton);
    }
    // The listener holds a Ref instead of a bare this: a change event that comes after the dialog
    // is gone finds null and does nothing.
    if (InputField* field = inputFieldName.get())
        field->onValueChanged.AddListener([self = Ref<DefectReportDialogMng>(this)](const std::string& v) {
            if (DefectReportDialogMng* d = self.get()) d->OnInputValueChangedText(v);
        });
    HookUpButton(okCustomButton.get(), &DefectReportDialogMng::OnClickCancelButton);
}

void DefectReportDialogMng::OnFirstFrame() {
    if (GameObject* panel = sendRootObject.get()) panel->SetActive(false);
}

void DefectReportDialogMng::OnClickCloseButton() {
    if (IsClosing() || IsClosed()) return;
    OnClose(canvasGroup.get());
}

void DefectReportDialogMng::OnClickCancelButton() {
    // Both the OK button and the end of SendReport come here. If OK is tapped one second into the
    // 2.5 second wait, the later call stops at this check and the callback does not run twice.
    if (IsClosing() || IsClosed()) return;
    OnClose(canvasGroup.get());
    if (onClickCallback) onClickCallback();
}

void DefectReportDialogMng::OnInputValueChangedText(const std::string&) {
    if (CustomButton* send = sendCustomButton.get()) send->SetEnabled(!CheckTextEmpty());
}

bool DefectReportDialogMng::CheckTextEmpty() const {
    std::string text = inputFieldName ? inputFieldName->text() : "";
    // The search resumes at the erased position, so neighbours are caught too: two zero-width
    // spaces are both found at 0 and leave an empty text. An ordinary space counts as text.
    for (size_t at = text.find(ZERO_WIDTH_SPACE); at != std::string::npos;
         at = text.find(ZERO_WIDTH_SPACE, at))
        text.erase(at, ZERO_WIDTH_SPACE.size());
    return text.empty();
}

void DefectReportDialogMng::ChangeSendPopupText(std::string_view key) {
    if (!sendMessageText) return;
    if (auto* binding = sendMessageText->gameObject().GetComponent<LocalizeStringEvent>())
        binding->SetEntry(key);
}

void DefectReportDialogMng::OnClickSendButton() {
    // One send per dialog: the back panel takes the taps, this covers a tap in the same frame.
    if (_sending || IsClosing() || IsClosed()) return;
    StartTask(SendReport());
}

Task DefectReportDialogMng::SendReport() {
    if (CheckTextEmpty()) co_return;
    _sending = true;
    if (RectTransform* back = rectBackScreen.get()) {
        back->gameObject().SetActive(true);
        // Negative insets push each edge outwards by a whole screen: a parent 1080 wide on a
        // screen 1080 wide gives a cover 3240 wide.
        back->Stretch(-float(Screen::width()), -float(Screen::height()), -float(Screen::width()),
                      -float(Screen::height()));
    }
    RequestDataMng* rdm = RequestDataMng::Instance.get();
    // Exactly as typed, zero-width spaces included; a local, not a temporary, across the co_await (g++ 12).
    std::string text = inputFieldName ? inputFieldName->text() : "";
    if (rdm) co_await StartTask(rdm->SendReport(text));
    // Fetched again because the manager may have gone during the wait; without it the send counts
    // as failed.
    rdm = RequestDataMng::Instance.get();
    bool sent = rdm && rdm->RequetResultFlags().isSuccess_SendReport;
    // The result panel tells the outcome; its button closes the dialog.
    ChangeSendPopupText(sent ? Consts::LOCALIZE_KEY_SEND_SUCCESS : Consts::LOCALIZE_KEY_SEND_FAILD);
    if (GameObject* panel = sendRootObject.get()) panel->SetActive(true);
    co_await Seconds(RESULT_SECONDS);
    OnClickCancelButton();
}
