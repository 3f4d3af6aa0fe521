/*
 * Carries out the exchanges with the ranking server and holds their latest answers. An operation
 * clears its success flag, fills a form and waits for its companion task, which calls Send, checks
 * the HTTP result, reads the answer where one is needed and only then sets the flag. Callers
 * therefore await the operation and test the flag before they use the record. Send also deals with
 * a refused id: it drops the id and, where allowed, posts the form once more. Ids that arrive with
 * a secret wait in _newIdSecrets until AdoptId hands them to PlayerIdentity.
 */
#include "online/request_data_mng.h"

#include <string_view>

#include "core/common_data_mng.h"
#include "core/player_identity.h"
#include "platform/app/app.h"
#include "platform/net/http.h"
#include "platform/scene/log.h"
#include "protocol/replay.h"

namespace {

const CommonDataMng* Data() {
    return CommonDataMng::Instance.get();
}
uint32_t GlobalUserId() {
    return PlayerIdentity::Held();
}

// 0 means no identity, whether the field is missing, unreadable or really 0; Send then skips its
// handling of refused ids.
uint32_t IdOf(const Form::Fields& post) {
    for (const auto& [key, value] : post)
        if (key == "id") return Wire::ParseId(value).value_or(0);
    return 0;
}

// The server's answer that the id the request named is not ours (any more).
bool RefusesIdentity(const HttpRequest& request) {
    std::string_view reason = request.text();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.remove_suffix(1);
    // The status alone does not decide: a 404 for a wrong path, for example, must not cost the
    // player his id, so the body has to carry the matching reason as well.
    switch (request.responseCode()) {
        case 403:
            return reason == Wire::WRONG_SECRET || reason == Wire::MISSING_SECRET;
        case 404:
            return reason == Wire::UNKNOWN_PLAYER;
        default:
            return false;
    }
}

// Id answers as the server writes them; a line break after the digits is tolerated.
std::optional<uint32_t> ReadId(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return Wire::ParseId(text);
}

}  // namespace

RequestDataMng::RequestDataMng() {
    // GetRankDisplayInfo looks periods up with at(), which throws for a missing key, so a new
    // Consts::Period needs its code here.
    _periodMappingDic = {
        {Consts::Period::EntireDuration, uint8_t(Wire::PeriodCode::EntireDuration)},
        {Consts::Period::Today, uint8_t(Wire::PeriodCode::Today)},
        {Consts::Period::Month, uint8_t(Wire::PeriodCode::Month)},
    };
    _serverAddress = App::config().server.ToString() + std::string(Wire::BASE_PATH);
}

void RequestDataMng::OnCreate() {
    RegisterInstance(this);
}

// ---- Public operations: the caller's frame tasks --------------------------
// Addresses go into locals first: g++ 12 frees some temporaries of a co_await expression twice.

Task RequestDataMng::InsertUser(std::string name) {
    Debug::Log("InsertUser start");
    // Back to 0 before the request, so the id of an earlier registration cannot pass for the
    // answer to this one.
    _user_id = 0;
    _requetResultFlag.isSuccess_InsertUser = false;
    Form post = {{"name", name}};
    std::string url = _serverAddress + _php_insert_user;
    co_await StartTask(PostInsertUser(url, std::move(post)));
}

Task RequestDataMng::UpdateUser(std::string name) {
    Debug::Log("UpdateUser start");
    _requetResultFlag.isSuccess_UpdateUser = false;
    Form post = {{"id", Wire::ToDecimal(GlobalUserId())}, {"name", name}};
    // Has to follow the id field, because AddSecret reads the id out of the form.
    AddSecret(post);
    std::string url = _serverAddress + _php_update_user;
    co_await StartTask(PostUpdateUser(url, std::move(post)));
}

Task RequestDataMng::GetTodayRank() {
    Debug::Log("GetTodayRank start");
    // Returns ahead of the reset below, so without an id the flag and the record keep their
    // values; ForgetIdentity clears them when the held id is dropped.
    if (!CheckExistsUserId()) co_return;
    _requetResultFlag.isSuccess_GetTodayRank = false;
    _todayRank = {};
    Form post = {{"id", Wire::ToDecimal(GlobalUserId())}};
    AddSecret(post);
    std::string url = _serverAddress + _php_select_today_rank;
    co_await StartTask(PostTodayRank(url, std::move(post)));
}

Task RequestDataMng::SaveRecord(uint32_t score, std::shared_ptr<const std::vector<uint8_t>> replay) {
    Debug::Log("SaveRecord start");
    _requetResultFlag.isSuccess_SaveRecord = false;
    const CommonDataMng* data = Data();
    Form post = {{"id", Wire::ToDecimal(GlobalUserId())},
                 {"name", data ? data->User_Name() : std::string()},
                 {"score", Wire::ToDecimal(score)},
                 {"clearNum", Wire::ToDecimal(data ? data->ClearNum() : 0)}};
    // Without a replay the field is left out entirely and the score goes alone.
    if (replay) post.push_back({std::string(Wire::REPLAY_FIELD), Replay::ToBase64Url(*replay)});
    AddSecret(post);
    std::string url = _serverAddress + _php_insert_record;
    co_await StartTask(PostSaveRecord(url, std::move(post)));
}

Task RequestDataMng::GetRankDisplayInfo(Consts::Period period) {
    Debug::Log("GetRankDisplayInfo start");
    _requetResultFlag.isSuccess_GetRankDispInfo = false;
    // Emptied before the wait, so a failed request leaves an empty record and not the list of
    // another period.
    _rankDisplayInfo.myRank = 0;
    _rankDisplayInfo.rankList.clear();
    Form post = {{"id", Wire::ToDecimal(GlobalUserId())},
                 {"period", Wire::ToDecimal(_periodMappingDic.at(period))}};
    AddSecret(post);
    std::string url = _serverAddress + _php_select_rank_disp_info;
    co_await StartTask(PostRankDisplayInfo(url, std::move(post)));
}

Task RequestDataMng::SendReport(std::string text) {
    Debug::Log("SendReport start");
    _requetResultFlag.isSuccess_SendReport = false;
    Form post = {{"id", Wire::ToDecimal(GlobalUserId())}, {"inputContent", text}};
    AddSecret(post);
    std::string url = _serverAddress + _php_insert_report;
    co_await StartTask(PostReport(url, std::move(post)));
}

// ---- Companions: the exchanges, run on this component ----------------------

Task RequestDataMng::PostInsertUser(std::string url, Form post) {
    Request request;
    // A registration form names no id, so there is none to refuse and no reason to send it twice.
    co_await StartTask(Send(url, std::move(post), Resend::Never, &request));
    // On failure CheckRequestStatus has already called Dispose, so the early return does not need
    // to.
    if (!CheckRequestStatus(request)) co_return;
    std::optional<uint32_t> id = ReadId(request->text());
    if (!id) {
        LogMalformed(_php_insert_user, "not a decimal id");
    } else {
        _requetResultFlag.isSuccess_InsertUser = true;
        _user_id = *id;
        NoteSecret(*id, request);
    }
    Dispose(request);
}

Task RequestDataMng::PostUpdateUser(std::string url, Form post) {
    Request request;
    // A rename needs an existing player: if no other id is held after a refusal, the form is not
    // sent again, and the ranking dialog registers the name instead.
    co_await StartTask(Send(url, std::move(post), Resend::UnderAnotherHeldId, &request));
    if (!CheckRequestStatus(request)) co_return;
    // The body is not read here; a successful HTTP result is the whole answer.
    _requetResultFlag.isSuccess_UpdateUser = true;
    Dispose(request);
}

Task RequestDataMng::PostTodayRank(std::string url, Form post) {
    Request request;
    co_await StartTask(Send(url, std::move(post), Resend::UnderAnotherHeldId, &request));
    if (!CheckRequestStatus(request)) co_return;
    Debug::Log("PostTodayRank: " + request->text());
    // Parsed into a local first, so a malformed answer leaves _todayRank as GetTodayRank reset it.
    RankToday record;
    if (!FromJson(request->text(), record)) {
        LogMalformed(_php_select_today_rank, "not a RankToday record");
    } else {
        _requetResultFlag.isSuccess_GetTodayRank = true;
        _todayRank = record;
    }
    Dispose(request);
}

Task RequestDataMng::PostSaveRecord(std::string url, Form post) {
    Request request;
    co_await StartTask(Send(url, std::move(post), Resend::AsNewPlayer, &request));
    if (!CheckRequestStatus(request)) co_return;
    Debug::Log("PostSaveRecord: request.downloadHandler.text: " + request->text());
    std::optional<uint32_t> id = ReadId(request->text());
    if (!id) {
        LogMalformed(_php_insert_record, "not a decimal id");
    } else {
        // The id the round was stored under can differ from the one sent, since Send may have
        // fallen back to none. It is only noted here; making it the player's is left to AdoptId.
        _user_id = *id;
        NoteSecret(*id, request);
        _requetResultFlag.isSuccess_SaveRecord = true;
    }
    Dispose(request);
}

Task RequestDataMng::PostRankDisplayInfo(std::string url, Form post) {
    Request request;
    // The ranking is useful without an identity too, so after a refusal the form goes again, with
    // id 0 if no other is held.
    co_await StartTask(Send(url, std::move(post), Resend::AsNewPlayer, &request));
    if (!CheckRequestStatus(request)) co_return;
    Debug::Log("PostRankDisplayInfo: " + request->text());
    ::RankDisplayInfo record;
    if (!FromJson(request->text(), record)) {
        LogMalformed(_php_select_rank_disp_info, "not a RankDisplayInfo record");
    } else {
        _requetResultFlag.isSuccess_GetRankDispInfo = true;
        _rankDisplayInfo = std::move(record);
    }
    Dispose(request);
}

Task RequestDataMng::PostReport(std::string url, Form post) {
    Request request;
    co_await StartTask(Send(url, std::move(post), Resend::AsNewPlayer, &request));
    if (!CheckRequestStatus(request)) co_return;
    _requetResultFlag.isSuccess_SendReport = true;
    Dispose(request);
}

// A held id the server no longer honours is dropped, and the same form goes
// once more under what is held then: an identity another copy stored, or
// (where `resend` allows) none, so that the round is stored under a new id.
Task RequestDataMng::Send(std::string url, Form post, Resend resend, Request* out) {
    Debug::Log("url :" + url);
    Request request = CreateRequest(url, post);
    while (!request->isDone()) co_await NextFrame();
    // Taken from the form and not from the held identity, which may have changed while the request
    // was under way.
    uint32_t sent = IdOf(post);
    if (sent != 0 && RefusesIdentity(*request)) {
        // Called for its log entries, as a refused exchange would leave no trace once the request
        // is replaced below; the result is not needed.
        CheckRequestStatus(request);
        ForgetIdentity(sent);
        uint32_t held = GlobalUserId();
        // Say id 7 was refused. If 9 is held now, the form goes again as 9 unless resend is Never.
        // If nothing is held, only AsNewPlayer sends it, with id 0.
        if (resend != Resend::Never && (held != 0 || resend == Resend::AsNewPlayer)) {
            for (auto& [key, value] : post)
                if (key == "id") value = Wire::ToDecimal(held);
            // The old secret belongs to the refused id. AddSecret only appends, and adds nothing
            // for id 0, so without this step the old one would go out again.
            std::erase_if(post, [](const auto& field) { return field.first == Wire::SECRET_FIELD; });
            AddSecret(post);
            Debug::Log("url :" + url);
            // There is no loop: a second refusal goes back to the companion as an ordinary
            // failure.
            request = CreateRequest(url, post);
            while (!request->isDone()) co_await NextFrame();
        }
    }
    *out = request;
}

void RequestDataMng::ForgetIdentity(uint32_t id) {
    // Another request may have replaced the id already; a new one's secret
    // waiting for adoption must survive the old one's refusals.
    const CommonDataMng* data = Data();
    // Read before Drop, which may change what User_Id returns. Today's rank belongs to the held
    // id, so the refusal of an older one leaves it alone.
    bool held = data && data->User_Id() == id;
    PlayerIdentity::Drop(id);
    if (held) ForgetTodayRank();
}

void RequestDataMng::ForgetTodayRank() {
    _requetResultFlag.isSuccess_GetTodayRank = false;
    _todayRank = {};
}

void RequestDataMng::ForgetAnswers() {
    ForgetTodayRank();
    // From here on AdoptId treats ids handed out earlier as unknown, because their secrets are
    // gone.
    _newIdSecrets.clear();
}

// ---- Inner operations -------------------------------------------------------

RequestDataMng::Request RequestDataMng::CreateRequest(const std::string& url, const Form& post) {
    return HttpRequest::Post(url, ::Form::Encode(post), Wire::FORM_CONTENT_TYPE, REQUEST_TIMEOUT_SECONDS);
}

bool RequestDataMng::CheckRequestStatus(const Request& request) {
    Debug::Log("Uploaded Bytes: " + std::to_string(request->uploadedBytes()));
    Debug::Log("Downloaded Bytes: " + std::to_string(request->downloadedBytes()));
    // Counts checked requests, successful ones included, so the number in the error line is a
    // position in that sequence and not a count of failures.
    ++cnt;
    if (request->result() != HttpResult::Success) {
        Debug::LogError("Data request failed[" + std::to_string(cnt) + "]: " + request->error());
        Dispose(request);
        return false;
    }
    return true;
}

void RequestDataMng::Dispose(const Request& request) {
    request->DisposeUploadBody();
}

bool RequestDataMng::CheckExistsUserId() const {
    if (GlobalUserId() != 0) return true;
    Debug::Log("User_IDが存在しません。");
    return false;
}

void RequestDataMng::AdoptId(uint32_t id) {
    auto it = _newIdSecrets.find(id);
    if (it == _newIdSecrets.end()) {
        // Not handed out to this copy with a secret: only an identity already stored is taken.
        PlayerIdentity::Adopt(0, "");
        return;
    }
    // The secret is moved out before its entry is erased. A second call with the same id finds no
    // entry and takes the branch above.
    std::string secret = std::move(it->second);
    _newIdSecrets.erase(it);
    PlayerIdentity::Adopt(id, secret);
}

void RequestDataMng::AddSecret(Form& post) {
    const CommonDataMng* data = Data();
    uint32_t id = IdOf(post);
    // The secret goes only beside the id it belongs to: with 5 in the form and 7 in CommonDataMng
    // it stays out. A missing id or an empty secret leaves the form as it is.
    if (!data || id == 0 || id != data->User_Id() || data->User_Secret().empty()) return;
    post.emplace_back(std::string(Wire::SECRET_FIELD), data->User_Secret());
}

void RequestDataMng::NoteSecret(uint32_t id, const Request& request) {
    std::optional<std::string> secret = request->Header(Wire::SECRET_HEADER);
    // A later secret for the same id replaces the earlier one, while an answer without the header
    // leaves a waiting secret untouched.
    if (secret && !secret->empty() && id != 0) _newIdSecrets[id] = *secret;
}

void RequestDataMng::LogMalformed(std::string_view script, std::string_view what) {
    Debug::LogWarning("RequestDataMng: malformed answer from " + std::string(script) + " (" +
                      std::string(what) + "); nothing is stored");
}
