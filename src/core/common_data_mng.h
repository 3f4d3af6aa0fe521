#pragma once
// The one global state object of the run: player identity, best score, own
// score records, language, screen centre, round counters and the records the
// save store keeps. Loading fills it (DataLoader); everyone reads it through
// CommonDataMng::Instance.

#include <cstdint>
#include <string>
#include <vector>

#include "core/manager.h"
#include "core/records.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"

class CommonDataMng : public Component, public Manager<CommonDataMng> {
public:
    // The records the global state owns (defaults in core/records.h).
    using AdsInfo = ::AdsInfo;
    using ChangeFruitsNumInfo = ::ChangeFruitsNumInfo;
    using UnLockInfo = ::UnLockInfo;
    using AvatarInfo = ::AvatarInfo;
    using ArcadeModeRecord = ::ArcadeModeRecord;
    using NotDispAppOpendTarget = ::NotDispAppOpendTarget;

    uint32_t _user_id = 0;  // 0: not registered on the ranking server
    // The secret that came with _user_id; the two change together (PlayerIdentity). Never logged.
    std::string _user_secret;
    std::string _user_name;
    uint32_t bestScore = 0;
    ScoreRecordDic myScoreRecordDic;
    std::string _language;  // empty until the language is chosen at start-up
    Vector3 _screenCenter;
    uint16_t _clearNum = 0;       // rounds finished since start
    uint16_t _clearStageNum = 0;  // rounds finished since the last interstitial
    ::SettingInfo _settingInfo;
    ::AdsInfo _adsInfo;
    ::ChangeFruitsNumInfo fruitsNumInfo;
    ::UnLockInfo unlockInfo;
    ::NotDispAppOpendTarget notAppOpendTarget;

    uint32_t User_Id() const { return _user_id; }
    const std::string& User_Secret() const { return _user_secret; }
    const std::string& User_Name() const { return _user_name; }
    void SetUser_Name(std::string name) { _user_name = std::move(name); }
    const ::SettingInfo& SettingInfo() const { return _settingInfo; }
    void SetSettingInfo(const ::SettingInfo& info) { _settingInfo = info; }
    const ::AdsInfo& AdsInfo_() const { return _adsInfo; }
    void SetAdsInfo_(const ::AdsInfo& info) { _adsInfo = info; }
    const std::string& Language() const { return _language; }
    void SetLanguage(std::string code) { _language = std::move(code); }
    Vector3 ScreenCenter() const { return _screenCenter; }
    uint16_t ClearNum() const { return _clearNum; }
    void SetClearNum(uint16_t n) { _clearNum = n; }
    uint16_t ClearStageNum() const { return _clearStageNum; }
    void SetClearStageNum(uint16_t n) { _clearStageNum = n; }

    void OnCreate() override;
    void OnFirstFrame() override;

    // Adopts a server-given id only while none is held: an id is never replaced.
    void SetUserId(uint32_t id);
    // World point under the centre of the screen, through the main camera.
    Vector3 GetScreenCenter() const;

    // Own scores of a period, highest first (defined with the record upkeep).
    std::vector<ScoreRecordDic::Entry> GetScoresAll() const;
    std::vector<ScoreRecordDic::Entry> GetScoresLastMonth() const;
    std::vector<ScoreRecordDic::Entry> GetScoresLastToday() const;

    // Kept for the avatar screen; every kind has no name key and no score.
    std::string GetDinosaurNameKey(Consts::FruitsType type) const;
    int32_t GetDinosaurScore(Consts::FruitsType type) const;
};
