// Preferences store: durable writes per second, and the start-up read of the
// twenty keys the loader asks for.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_store.h"
#include "core/common_data_mng.h"
#include "core/consts.h"
#include "core/save_mng.h"
#include "core/score_records.h"
#include "gameplay/stage_display_mng.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/storage/prefs_store.h"

namespace {

const std::string_view kLoaderKeys[] = {
    Consts::SAVE_SETTING_BGM_MUTE,
    Consts::SAVE_SETTING_SE_MUTE,
    Consts::SAVE_SETTING_BGM_VOLUME,
    Consts::SAVE_SETTING_SE_VOLUME,
    Consts::SAVE_SETTING_INFO,
    Consts::SAVE_LANGUAGE,
    Consts::SAVE_USER_ID,
    Consts::SAVE_USER_NAME,
    Consts::SAVE_BEST_SCORE,
    Consts::SAVE_MY_RECORD_LIST,
    Consts::SAVE_CHANGE_BLOCK_NUM_INFO,
    Consts::SAVE_ADS_INFO,
    Consts::SAVE_LAST_WATCH_ADS_TIME,
    Consts::SAVE_UNLOCK_INFO,
    Consts::SAVE_AVATAR_INFO,
    Consts::SAVE_SINGLE_MODE_RECORD,
    Consts::SAVE_SETTING_BGM_VOLUME_PRE_MUTE,
    Consts::SAVE_SETTING_SE_VOLUME_PRE_MUTE,
    Consts::SAVE_GAME_MODE,
    "save_spare_key",
};

void BM_DurableWrite(benchmark::State& state) {
    BenchStore disk("write");
    if (!disk.onDisk) state.SkipWithError("no store on disk");
    state.SetLabel(disk.store.DurabilityMode());
    int64_t i = 0;
    for (auto _ : state) disk.store.SetString("save_best_score", std::to_string(++i));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableWrite)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

void BM_WriteInMemory(benchmark::State& state) {
    PrefsStore store;
    int64_t i = 0;
    for (auto _ : state) store.SetString("save_best_score", std::to_string(++i));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteInMemory)->Unit(benchmark::kMicrosecond);

// The twenty keys through SaveMng's readers, as the loader does at start-up.
void BM_ReadTwentyKeys(benchmark::State& state) {
    BenchStore disk("read");
    if (!disk.onDisk) state.SkipWithError("no store on disk");
    for (std::string_view k : kLoaderKeys) SaveMng::Save(k, std::string(200, 'A'));
    SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t{9'999'999});
    SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, 0.5f);
    size_t bytes = 0;
    for (auto _ : state)
        for (std::string_view k : kLoaderKeys) bytes += SaveMng::LoadAndDecryptValue(k).size();
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(kLoaderKeys)));
}
BENCHMARK(BM_ReadTwentyKeys)->Unit(benchmark::kMicrosecond);

// Opening the store at start-up, integrity check included.
void BM_Open(benchmark::State& state) {
    BenchStore seed("open");
    for (std::string_view k : kLoaderKeys) seed.store.SetString(k, std::string(200, 'A'));
    seed.store.OpenInMemory();  // closed, as the last run left it
    for (auto _ : state) {
        PrefsStore store;
        benchmark::DoNotOptimize(store.Open(seed.Dir()));
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the end of a round stores: the counted and checked unlock record, the
// best score and a record map at its full hundred entries, read back, merged
// and written in one transaction as the stage's game over runs it (a round
// that does not beat the best, as most do).
void BM_RoundEndSave(benchmark::State& state) {
    BenchStore disk("round-end");
    if (!disk.onDisk) state.SkipWithError("no store on disk");
    state.SetLabel(disk.store.DurabilityMode());
    Scene::Get().Clear();
    auto* data = Scene::Get().CreateObject("CommonDataMng")->AddComponent<CommonDataMng>();
    DateTime now = DateTime::FromCivil(2026, 12, 1, 12, 0, 0);
    Clock::SetFixedNow(now);
    for (uint32_t i = 0; i < ScoreRecords::MAX_ENTRIES; ++i)
        data->myScoreRecordDic.Set(int32_t(i), {now.AddDays(-2), 500 + i});
    data->bestScore = 9000;
    SaveMng::Save(Consts::SAVE_BEST_SCORE, data->bestScore);
    SaveMng::SaveDict(Consts::SAVE_MY_RECORD_LIST, data->myScoreRecordDic);
    SaveMng::SaveClass(Consts::SAVE_UNLOCK_INFO, data->unlockInfo);
    auto* stage = Scene::Get().CreateObject("Stage")->AddComponent<StageDisplayMng>();
    while (stage->Score() < 1200) stage->UpdateScore(Consts::FruitsType::Watermelon);
    for (auto _ : state)
        SaveMng::Group([stage] {
            stage->UpdateUnlockInfo();
            stage->SaveData();
        });
    state.SetItemsProcessed(state.iterations());
    Scene::Get().Clear();
    Clock::ClearFixedNow();
}
BENCHMARK(BM_RoundEndSave)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Debug::SetEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
