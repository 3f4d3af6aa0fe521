#include "core/common_data_mng.h"
#include "core/consts.h"
#include "core/save_mng.h"
#include "gameplay/stage_display_mng.h"
#include "gameplay/unlock_rules_logic.h"
#include "platform/scene/log.h"

// Counts the finished round and unlocks avatars by its score, then saves.
void StageDisplayMng::UpdateUnlockInfo() {
    CommonDataMng* data = CommonDataMng::Instance.get();
    if (data == nullptr) {
        Debug::LogError("UpdateUnlockInfo: no CommonDataMng; the round is not counted");
        return;
    }
    // Counted on the record as stored, so the rounds and unlocks of another
    // copy on the same data add up with ours; memory follows what is stored.
    SaveMng::Transact([score = _score] {
        CommonDataMng* d = CommonDataMng::Instance.get();
        if (d == nullptr) return;
        d->unlockInfo = SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO);
        UnlockRules::CountRound(d->unlockInfo);
        UnlockRules::Check(d->unlockInfo, score);
        SaveMng::SaveClass(Consts::SAVE_UNLOCK_INFO, d->unlockInfo);
    });
}

void StageDisplayMng::CheckUnlockInfo() {
    if (CommonDataMng* data = CommonDataMng::Instance.get()) UnlockRules::Check(data->unlockInfo, _score);
}
