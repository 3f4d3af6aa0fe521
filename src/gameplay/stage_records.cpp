#include <memory>

#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "core/score_records.h"
#include "gameplay/stage_display_mng.h"
#include "platform/scene/log.h"

// Keeps the best score and the own score record of the round that just ended.
void StageDisplayMng::SaveData() {
    CommonDataMng* data = CommonDataMng::Instance.get();
    if (data == nullptr) {
        Debug::LogError("SaveData: no CommonDataMng; the round's score is not kept");
        return;
    }
    // On the records as stored, which another copy may have added to; memory
    // follows what is stored.
    // The change may run again later, so it reports the earlier best through a
    // value it shares rather than through the stage.
    auto before = std::make_shared<uint32_t>(data->bestScore);
    SaveMng::Transact([before, score = _score, now = DateTime::Now()] {
        if (CommonDataMng* d = CommonDataMng::Instance.get())
            *before = ScoreRecords::KeepRound(d->bestScore, d->myScoreRecordDic, score, now);
    });
    _bestBeforeRound = *before;
}
