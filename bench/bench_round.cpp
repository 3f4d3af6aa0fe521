// Costs of the real round, headless:
// - one frame of the game (input, physics, contacts, updates, tasks, tweens)
//   on a pile just short of game over, against the bare Box2D steps that
//   frame takes for the same pile: the ratio is our overhead;
// - the same frame drawn, with and without merge effects running;
// - whole rounds played by the automatic player, in rounds per second.
// Run on one core:
//   taskset -c 2 build/bench/bench_round --benchmark_repetitions=3
// Frames run with Box2D's sleeping on (as in the game: the pile dozes off)
// and off (every body awake: the worst case).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gameplay/fruits.h"
#include "gameplay/merge_effect.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/replay_player.h"
#include "gameplay/stage_display_mng.h"
#include "median_reporter.h"
#include "platform/physics/physics.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/scene/time.h"
#include "support/auto_player.h"

namespace {

constexpr uint64_t kPileSeed = 4;
constexpr int kDropsShortOfTheEnd = 2;
constexpr int kSettleFrames = 90;

int gPilePieces = 0;

// Replays a seeded round to a few drops before its end; the pile is then
// up to the game-over line.
void BuildPileNearGameOver(bool sleeping, int dropsShortOfTheEnd = kDropsShortOfTheEnd) {
    static int dropsToEnd = 0;
    if (dropsToEnd == 0) {
        HeadlessGame::Start(kPileSeed);
        dropsToEnd = AutoPlayer::PlayRound(AutoPlayer::MatchingPolicy(kPileSeed)).drops;
    }
    Physics2D::SetSleepingAllowed(true);
    HeadlessGame::Start(kPileSeed);
    AutoPlayer::Policy policy = AutoPlayer::MatchingPolicy(kPileSeed);
    for (int i = 0; i < dropsToEnd - dropsShortOfTheEnd; ++i) AutoPlayer::DropAt(policy(AutoPlayer::Look()));
    HeadlessGame::Frames(kSettleFrames);
    // Switched only now, so both cases measure the same pile.
    Physics2D::SetSleepingAllowed(sleeping);
    gPilePieces = int(HeadlessGame::Field()->FruitsRoot()->children().size());
}

void BM_Frame(benchmark::State& state) {
    BuildPileNearGameOver(state.range(0) != 0);
    int before = Physics2D::stepCount();
    for (auto _ : state) HeadlessGame::Frames(1);
    state.counters["steps_per_frame"] = double(Physics2D::stepCount() - before) / double(state.iterations());
    state.counters["pieces"] = gPilePieces;
    if (HeadlessGame::Stage()->endGame) state.SkipWithError("the round ended while measuring");
}

// A frame drawn as well (software renderer, redrawing only what changed),
// without and with merge effects running without pause: a burst every
// kBurstEvery frames over a piece of the pile as links 1 to 4 of a chain (the
// later ones with a counter), a large kind's (more dots, the
// picture's shake, presented shifted, not redrawn) every other time, and the
// piece's pop. Bursts overlap, so several are in flight at any moment.
constexpr int kBurstEvery = 6;

void BM_DrawnFrame(benchmark::State& state) {
    bool effects = state.range(0) != 0;
    BuildPileNearGameOver(true);
    Object2DMng* field = HeadlessGame::Field();
    MergeEffect* effect = field->mergeEffect.get();
    std::vector<Fruits*> pile = field->FruitsRoot()->GetComponentsInChildren<Fruits>();
    int frame = 0, bursts = 0;
    size_t live = 0;
    double pixels = 0, full = 0, copies = 0;
    for (auto _ : state) {
        if (effects && frame++ % kBurstEvery == 0 && !pile.empty()) {
            Fruits* f = pile[size_t(bursts) % pile.size()];
            // effects:2 keeps to kinds below the shake.
            auto kind = bursts % 2 && state.range(0) == 1
                            ? Consts::FruitsType::Watermelon
                            : std::min(f->FruitsType(), Consts::FruitsType::Pineapple);
            auto* body = f->GetComponent<SpriteRenderer>();
            effect->Burst(f->transform().position(), f->FruitsType(), kind, body->bounds().extents.x,
                          StageDisplayMng::GetScore(kind), bursts % 4 + 1);
            effect->PopIn(body);
            ++bursts;
        }
        HeadlessGame::Frames(1);
        Graphics::Render();
        live += effect->LiveCount();
        Graphics::FrameStats fs = Graphics::lastFrameStats();
        pixels += double(fs.drawnPixels);
        full += fs.full;
        copies += fs.copiesMade;
    }
    state.counters["redrawn_px"] = pixels / double(state.iterations());
    state.counters["full_redraws"] = full / double(state.iterations());
    state.counters["copies"] = copies / double(state.iterations());
    state.counters["live_effects"] = double(live) / double(state.iterations());
    state.counters["pieces"] = gPilePieces;
    if (HeadlessGame::Stage()->endGame) state.SkipWithError("the round ended while measuring");
}

// Real play on the near-full pile, drawn every frame: drops that fall, land
// and merge (chains included), once with the merge effects and once without
// them, from the same pile and the same touches. These are the frames a
// player sees after a drop, so the ratio is what the effects add to them.
// Timed on the thread's CPU clock, so other work on the machine does not count.
constexpr int kPlayedShortOfTheEnd = 8, kPlayedDrops = 5, kFramesPerDrop = 45;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_PlayedFrame(benchmark::State& state) {
    bool effects = state.range(0) != 0;
    static std::map<bool, uint32_t> scoreAfter;
    double frames = 0, live = 0, pixels = 0, gained = 0;
    for (auto _ : state) {
        BuildPileNearGameOver(true, kPlayedShortOfTheEnd);
        Object2DMng* field = HeadlessGame::Field();
        Ref<MergeEffect> effect = field->mergeEffect;
        if (!effects) field->mergeEffect = {};
        Graphics::Invalidate();
        Graphics::Render();
        AutoPlayer::Policy policy = AutoPlayer::MatchingPolicy(kPileSeed);
        uint32_t scoreBefore = HeadlessGame::Stage()->Score();
        double seconds = 0;
        int drawn = 0;
        for (int d = 0; d < kPlayedDrops && !HeadlessGame::Stage()->endGame; ++d) {
            if (!HeadlessGame::HangingPiece()) break;
            AutoPlayer::PressAndDragTo(policy(AutoPlayer::Look()));
            AutoPlayer::Release();
            for (int f = 0; f < 600 && !HeadlessGame::Stage()->endGame; ++f) {
                if (f >= kFramesPerDrop && HeadlessGame::HangingPiece()) break;
                double start = ThreadSeconds();
                HeadlessGame::Frames(1);
                Graphics::Render();
                seconds += ThreadSeconds() - start;
                ++drawn;
                pixels += double(Graphics::lastFrameStats().drawnPixels);
                if (MergeEffect* e = effect.get(); e && effects) live += double(e->LiveCount());
            }
        }
        field->mergeEffect = effect;
        frames += drawn;
        state.SetIterationTime(seconds / std::max(drawn, 1));
        scoreAfter[effects] = HeadlessGame::Stage()->Score();
        gained += double(scoreAfter[effects] - scoreBefore);
    }
    state.counters["points_scored"] = gained / double(state.iterations());
    state.counters["frames"] = frames / double(state.iterations());
    state.counters["live_effects"] = live / std::max(frames, 1.0);
    state.counters["redrawn_px"] = pixels / std::max(frames, 1.0);
    // The effects must not change the play, or the two cases measure different rounds.
    if (scoreAfter.size() == 2 && scoreAfter[true] != scoreAfter[false])
        state.SkipWithError("the rounds with and without effects went apart");
}

void BM_WorldStepOnly(benchmark::State& state) {
    BuildPileNearGameOver(state.range(0) != 0);
    for (auto _ : state) Physics2D::StepWorldOnly();
    state.counters["pieces"] = gPilePieces;
}

void BM_Rounds(benchmark::State& state) {
    Physics2D::SetSleepingAllowed(true);
    uint64_t seed = 100;
    int64_t frames = 0, drops = 0;
    for (auto _ : state) {
        HeadlessGame::Start(seed);
        AutoPlayer::Round r = AutoPlayer::PlayRound(AutoPlayer::MatchingPolicy(seed));
        ++seed;
        frames += r.frames;
        drops += r.drops;
        if (!r.gameOver) state.SkipWithError("a round did not end");
    }
    double n = double(state.iterations());
    state.counters["rounds_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["drops_per_round"] = double(drops) / n;
    state.counters["game_minutes_per_round"] = double(frames) / n / 30 / 60;
}

// Replays of automatic rounds with a window's uneven frame times, each
// verified to its score once (recording), then timed as the server plays
// them: verification speed against the rounds' real time (target: 300x).
void BM_VerifyReplays(benchmark::State& state) {
    Physics2D::SetSleepingAllowed(true);
    const int rounds = int(state.range(0));
    std::vector<std::vector<uint8_t>> replays;
    std::vector<uint32_t> scores;
    double roundSeconds = 0;
    int mismatched = 0;
    std::mt19937_64 rng(24);
    for (int i = 0; i < rounds; ++i) {
        uint64_t seed = 500 + uint64_t(i);
        HeadlessGame::Start(seed);
        HeadlessGame::SetFrameTimes([&rng] {
            std::uniform_real_distribution<double> dt(1.0 / 144, 1.0 / 24);
            return rng() % 50 == 0 ? 0.25 : dt(rng);
        });
        AutoPlayer::Round r = AutoPlayer::PlayRound(AutoPlayer::MatchingPolicy(seed));
        HeadlessGame::SetFrameTimes(nullptr);
        const auto& file = HeadlessGame::Stage()->ReplayFile();
        if (!r.gameOver || !file) {
            state.SkipWithError("a round did not end with a replay");
            return;
        }
        replays.push_back(*file);
        scores.push_back(r.score);
        std::string error;
        if (auto round = RoundReplay::Read(*file, error))
            for (float dt : round->frameTimes) roundSeconds += dt;
    }
    HeadlessGame::Stop();
    size_t bytes = 0, largest = 0;
    for (const auto& f : replays) bytes += f.size(), largest = std::max(largest, f.size());
    double cpu = 0;
    for (auto _ : state) {
        mismatched = 0;
        std::clock_t start = std::clock();
        for (size_t i = 0; i < replays.size(); ++i) {
            RoundReplay::Verdict v = RoundReplay::Verify(replays[i]);
            if (v.ok && v.score == scores[i]) continue;
            ++mismatched;
            std::fprintf(stderr, "round %zu (score %u) does not verify: %s\n", i, scores[i],
                         v.ok ? "another score" : v.error.c_str());
        }
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    double n = double(state.iterations());
    state.counters["rounds"] = rounds;
    state.counters["not_verified"] = mismatched;
    state.counters["x_real_time"] = roundSeconds * n / cpu;
    state.counters["replays_per_cpu_s"] = double(rounds) * n / cpu;
    state.counters["mean_bytes"] = double(bytes) / double(rounds);
    state.counters["largest_bytes"] = double(largest);
}

BENCHMARK(BM_Frame)->ArgName("sleeping")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawnFrame)->ArgName("effects")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayedFrame)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepOnly)->ArgName("sleeping")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rounds)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_VerifyReplays)->ArgName("rounds")->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!HeadlessGame::Init()) {
        std::fprintf(stderr, "bench_round: the headless app did not start\n");
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRound near game over (seed %llu, %d drops short of the end), 30 frames per second\n",
                (unsigned long long)kPileSeed, kDropsShortOfTheEnd);
    for (const char* sleeping : {"1", "0"}) {
        std::string suffix = std::string("/sleeping:") + sleeping;
        auto frame = reporter.times.find("BM_Frame" + suffix);
        auto bare = reporter.times.find("BM_WorldStepOnly" + suffix);
        if (frame == reporter.times.end() || bare == reporter.times.end()) continue;
        double steps = reporter.counters["BM_Frame" + suffix]["steps_per_frame"];
        double bareFrame = bare->second * steps;
        std::printf(
            "sleeping %s: %d pieces; frame %.1f us, bare Box2D steps for it %.1f us (%.2f x %.1f us), "
            "ratio %.2f\n",
            sleeping[0] == '1' ? "on " : "off", int(reporter.counters["BM_Frame" + suffix]["pieces"]),
            frame->second, bareFrame, steps, bare->second, bareFrame > 0 ? frame->second / bareFrame : 0.0);
    }
    auto plain = reporter.times.find("BM_DrawnFrame/effects:0");
    auto effects = reporter.times.find("BM_DrawnFrame/effects:1");
    if (plain != reporter.times.end() && effects != reporter.times.end())
        std::printf(
            "stress case, bursts over a still pile (%.0f dots, labels and pops at once): %.1f us, without "
            "%.1f us, ratio %.2f\n",
            reporter.counters["BM_DrawnFrame/effects:1"]["live_effects"], effects->second, plain->second,
            effects->second / plain->second);
    auto small = reporter.times.find("BM_DrawnFrame/effects:2");
    if (plain != reporter.times.end() && small != reporter.times.end())
        std::printf("the same without shakes (bursts of kinds below the Melon): %.1f us, ratio %.2f\n",
                    small->second, small->second / plain->second);
    auto playedPlain = reporter.times.find("BM_PlayedFrame/effects:0/iterations:2/manual_time");
    auto played = reporter.times.find("BM_PlayedFrame/effects:1/iterations:2/manual_time");
    if (playedPlain != reporter.times.end() && played != reporter.times.end())
        std::printf(
            "played frames on the near-full pile (%d drops, %.0f frames drawn, %.0f points of merges): with "
            "merge effects %.1f us, without %.1f us, ratio %.2f (target at most 1.5)\n",
            kPlayedDrops, reporter.counters["BM_PlayedFrame/effects:1/iterations:2/manual_time"]["frames"],
            reporter.counters["BM_PlayedFrame/effects:1/iterations:2/manual_time"]["points_scored"],
            played->second, playedPlain->second, played->second / playedPlain->second);
    auto rounds = reporter.counters.find("BM_Rounds/iterations:8");
    if (rounds != reporter.counters.end())
        std::printf(
            "automatic player: %.2f rounds/s headless (%.0f frames/s, %.0f drops and %.1f game minutes a "
            "round)\n",
            rounds->second["rounds_per_s"], rounds->second["frames_per_s"], rounds->second["drops_per_round"],
            rounds->second["game_minutes_per_round"]);
    return 0;
}
