/*
 * Hands the held score map to ScoreRecords, which returns entries sorted best score first; the
 * month and today queries read the clock on each call.
 */
#include "core/common_data_mng.h"
#include "core/score_records.h"
#include "platform/scene/datetime.h"

std::vector<ScoreRecordDic::Entry> CommonDataMng::GetScoresAll() const {
    return ScoreRecords::All(myScoreRecordDic);
}
std::vector<ScoreRecordDic::Entry> CommonDataMng::GetScoresLastMonth() const {
    return ScoreRecords::LastMonth(myScoreRecordDic, DateTime::Now());
}
std::vector<ScoreRecordDic::Entry> CommonDataMng::GetScoresLastToday() const {
    return ScoreRecords::LastToday(myScoreRecordDic, DateTime::Now());
}
