#include "menu/data_loader.h"

#include <string>
#include <string_view>

#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "core/consts.h"
#include "core/player_identity.h"
#include "core/save_mng.h"
#include "core/score_records.h"
#include "gameplay/unlock_rules_logic.h"
#include "platform/scene/log.h"

namespace {

std::string_view TrueFalse(bool b) {
    return b ? "True" : "False";
}

// The stored volume; a value outside 0..1 can only be damage and reads as the
// key's default, 0.
float LoadVolume(std::string_view key) {
    float v = SaveMng::Load(key, 0.0f);
    if (v >= 0.0f && v <= 1.0f) return v;
    Debug::LogWarning("DataLoader: stored volume " + std::string(key) + " = " + std::to_string(v) +
                      " is out of range; using the default");
    return 0.0f;
}

template <class Player>
void LoadSound(Player* player, const char* name, std::string_view muteKey, std::string_view volumeKey,
               bool logMute) {
    if (player == nullptr) {
        Debug::LogWarning(std::string("DataLoader: no ") + name + "; its mute and volume are not loaded");
        return;
    }
    player->SetMute(SaveMng::Load(muteKey, false));
    if (logMute)
        Debug::Log("Load BGMManager.Instance.IsMute" + std::string(TrueFalse(player->IsMute())) + ", " +
                   std::string(TrueFalse(SaveMng::Load(muteKey, false))));
    float volume = LoadVolume(volumeKey);
    player->SetVolumn(volume == 0.0f ? DataLoader::DEFAULT_VOLUME : volume);
    player->SetPreMuteVol(volume);
}

}  // namespace

void DataLoader::Load() {
    // 1-3: music, 4-5: effects.
    LoadSound(BGMManager::Instance.get(), "BGMManager", Consts::SAVE_SETTING_BGM_MUTE,
              Consts::SAVE_SETTING_BGM_VOLUME, true);
    LoadSound(SEManager::Instance.get(), "SEManager", Consts::SAVE_SETTING_SE_MUTE,
              Consts::SAVE_SETTING_SE_VOLUME, false);

    CommonDataMng* data = CommonDataMng::Instance.get();
    if (data == nullptr) {
        Debug::LogError("DataLoader: no CommonDataMng; stored records are not loaded");
        return;
    }
    data->_settingInfo = SaveMng::LoadClass<SettingInfo>(Consts::SAVE_SETTING_INFO);
    // A registered identifier in memory is never replaced; the stored one comes with its secret.
    PlayerIdentity::Held();
    data->_user_name = SaveMng::Load(Consts::SAVE_USER_NAME, "");
    data->bestScore = SaveMng::Load(Consts::SAVE_BEST_SCORE, uint32_t(0));
    data->myScoreRecordDic = SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST);
    // A best that failed to be stored (or an older store's lost write) must not
    // show below a round the records kept.
    if (uint32_t recorded = ScoreRecords::Best(data->myScoreRecordDic); recorded > data->bestScore) {
        Debug::LogWarning("DataLoader: stored best score " + std::to_string(data->bestScore) +
                          " is below the best record " + std::to_string(recorded) + "; using the record");
        data->bestScore = recorded;
    }
    // An absent record key gives a fresh record, so these always leave one in place.
    data->fruitsNumInfo = SaveMng::LoadClass<ChangeFruitsNumInfo>(Consts::SAVE_CHANGE_BLOCK_NUM_INFO);
    SaveMng::LoadClass<ArcadeModeRecord>(Consts::SAVE_SINGLE_MODE_RECORD);  // read, not used
    data->unlockInfo = SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO);
    SaveMng::LoadClass<AvatarInfo>(Consts::SAVE_AVATAR_INFO);  // read, not used
    data->_adsInfo = SaveMng::LoadClass<AdsInfo>(Consts::SAVE_ADS_INFO);
}

void DataLoader::CountLogin() {
    if (CommonDataMng::Instance == nullptr) return;
    // On the record as stored, as the round's end does, so a copy that stored
    // a round since the load keeps it.
    SaveMng::Transact([now = DateTime::Now()] {
        CommonDataMng* data = CommonDataMng::Instance.get();
        if (data == nullptr) return;
        if (SaveMng::HasKey(Consts::SAVE_UNLOCK_INFO))
            data->unlockInfo = SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO);
        UnlockRules::CountLogin(data->unlockInfo, now);
        SaveMng::SaveClass(Consts::SAVE_UNLOCK_INFO, data->unlockInfo);
    });
}
