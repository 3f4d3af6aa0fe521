#pragma once
// The one client of the ranking server. Each public operation is a frame task
// that a dialog starts on itself and waits for; it starts a companion task on
// this component that posts the form and stores the answer, so the answer
// lands here even when the dialog has gone. After the wait the caller reads a
// success flag and a record through the properties below.
//
//   co_await StartTask(RequestDataMng::Instance->GetTodayRank());
//   if (RequestDataMng::Instance->RequetResultFlags().isSuccess_GetTodayRank) ...
//
// A new id comes with a secret (response header X-Orchard-Secret). It is held
// and stored with the id (PlayerIdentity) and sent as the form field "secret"
// with every request that names the id; it is never logged. A request that
// the server refuses because the id is not ours (any more) drops the id and
// goes once more under a new one (Send).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/consts.h"
#include "core/manager.h"
#include "online/online_records.h"
#include "platform/scene/scene.h"
#include "platform/scene/task.h"
#include "protocol/wire.h"

class HttpRequest;

class RequestDataMng : public Component, public Manager<RequestDataMng> {
public:
    struct RequetResultFlag {
        bool isSuccess_InsertUser = false;
        bool isSuccess_UpdateUser = false;
        bool isSuccess_GetTodayRank = false;
        bool isSuccess_GetEndlessRealTimeRank = false;
        bool isSuccess_SaveRecord = false;
        bool isSuccess_SaveOnlineRecord = false;
        bool isSuccess_GetOnlineRecord = false;
        bool isSuccess_GetResultDispInfo = false;
        bool isSuccess_GetRankDispInfo = false;
        bool isSuccess_GetRankDispInfoOnline = false;
        bool isSuccess_SendReport = false;
        void Clear() { *this = {}; }
    };
    using Form = ::Form::Fields;
    using Request = std::shared_ptr<HttpRequest>;

    static constexpr float REQUEST_TIMEOUT_SECONDS = 5;

    // Base address ending in a slash: the --server address and the fixed script path.
    std::string _serverAddress;
    const std::string _php_insert_user{Wire::INSERT_USER};
    uint32_t _user_id = 0;  // from the last id answer; 0 until one arrives
    const std::string _php_update_user{Wire::UPDATE_USER};
    const std::string _php_select_today_rank{Wire::SELECT_TODAY_RANK};
    RankToday _todayRank;
    const std::string _php_select_endless_realtime_rank{Wire::UNUSED_SCRIPTS[0]};
    RankToday _todayRankEndless;
    const std::string _php_insert_record{Wire::INSERT_RECORD};
    const std::string _php_insert_record_online{Wire::UNUSED_SCRIPTS[1]};
    const std::string _php_select_record_online{Wire::UNUSED_SCRIPTS[2]};
    ::OnlineRecord _onlineRecord;
    const std::string _php_select_result_disp_info{Wire::UNUSED_SCRIPTS[3]};
    ResultDispInfo _resultDispInfo;
    const std::string _php_select_rank_disp_info{Wire::SELECT_RANK_DISP_INFO};
    ::RankDisplayInfo _rankDisplayInfo;
    const std::string _php_select_rank_disp_info_online{Wire::UNUSED_SCRIPTS[4]};
    ::RankDisplayInfoOnline _rankDisplayInfoOnline;
    const std::string _php_insert_report{Wire::INSERT_REPORT};
    RequetResultFlag _requetResultFlag;
    int cnt = 0;  // completed requests since start, successful or not
    std::map<Consts::Period, uint8_t> _periodMappingDic;

    RequestDataMng();
    void OnCreate() override;

    uint32_t User_id() const { return _user_id; }
    const RankToday& TodayRank() const { return _todayRank; }
    const RankToday& TodayRankEndless() const { return _todayRankEndless; }
    const ::OnlineRecord& OnlineRecord() const { return _onlineRecord; }
    const ResultDispInfo& ResultInfo() const { return _resultDispInfo; }
    const ::RankDisplayInfo& RankDisplayInfo() const { return _rankDisplayInfo; }
    const ::RankDisplayInfoOnline& RankDisplayInfoOnline() const { return _rankDisplayInfoOnline; }
    const RequetResultFlag& RequetResultFlags() const { return _requetResultFlag; }

    Task InsertUser(std::string name);
    Task UpdateUser(std::string name);
    Task GetTodayRank();
    // With the round's replay, when there is one, for the server to play again.
    Task SaveRecord(uint32_t score, std::shared_ptr<const std::vector<uint8_t>> replay = nullptr);
    Task GetRankDisplayInfo(Consts::Period period);
    Task SendReport(std::string text);

    // Builds the request and starts it (the client sends as soon as it polls).
    Request CreateRequest(const std::string& url, const Form& post);
    // Logs, counts and judges a completed request; true only on success.
    bool CheckRequestStatus(const Request& request);
    void Dispose(const Request& request);
    bool CheckExistsUserId() const;

    // Adopts `id` with the secret it came with, when this copy was handed it
    // (PlayerIdentity::Adopt); the dialogs call it for an id answer while no
    // id is held.
    void AdoptId(uint32_t id);
    // Today's rank and the ids not yet adopted belonged to an identity that is
    // gone (deleted data, an id the server refused).
    void ForgetAnswers();

private:
    Task PostInsertUser(std::string url, Form post);
    Task PostUpdateUser(std::string url, Form post);
    Task PostTodayRank(std::string url, Form post);
    Task PostSaveRecord(std::string url, Form post);
    Task PostRankDisplayInfo(std::string url, Form post);
    Task PostReport(std::string url, Form post);

    enum class Resend : uint8_t {
        Never,
        UnderAnotherHeldId,  // only under an identity another copy stored
        AsNewPlayer,         // under that, else as id 0
    };
    // Posts `post` and waits; the completed request lands in `out`.
    Task Send(std::string url, Form post, Resend resend, Request* out);
    void ForgetIdentity(uint32_t id);
    void ForgetTodayRank();
    // The held secret as the last field, when the form names the held id.
    static void AddSecret(Form& post);
    // Notes the secret that an id answer carries, for AdoptId.
    void NoteSecret(uint32_t id, const Request& request);
    static void LogMalformed(std::string_view script, std::string_view what);

    std::map<uint32_t, std::string> _newIdSecrets;  // ids handed out in this run, not yet adopted
};
