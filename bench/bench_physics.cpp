// Cost of a frame with a resting pile of 150 circles (our transform sync,
// the Box2D steps, contact dispatch and the scene's update), against the
// bare Box2D steps for the same pile. Run on one core:
//   taskset -c 2 build/bench/bench_physics --benchmark_repetitions=5
// Each case is run with Box2D's sleeping on (the pile dozes off, as it does
// in the game once it settles) and off (every body awake: the worst case).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/time.h"
#include "support/frame_driver.h"
#include "support/physics_pile.h"

namespace {

constexpr int kCircles = 150;
constexpr int kSettleFrames = 600;  // 20 s of game time

void BuildRestingPile(bool sleeping) {
    FrameDriver::Reset();
    Physics2D::SetSleepingAllowed(sleeping);
    BuildPile({.count = kCircles});
    FrameDriver::Step(kSettleFrames);
}

// One whole frame: 1/30 s of game time, so 1 or 2 physics steps.
void BM_Frame(benchmark::State& state) {
    BuildRestingPile(state.range(0) != 0);
    int before = Physics2D::stepCount();
    for (auto _ : state) FrameDriver::Step(1);
    state.counters["steps_per_frame"] = double(Physics2D::stepCount() - before) / double(state.iterations());
}

// One physics step with our sync and dispatch around it.
void BM_Step(benchmark::State& state) {
    BuildRestingPile(state.range(0) != 0);
    for (auto _ : state) Physics2D::Step();
}

// One bare b2World::Step on the same pile.
void BM_WorldStepOnly(benchmark::State& state) {
    BuildRestingPile(state.range(0) != 0);
    for (auto _ : state) Physics2D::StepWorldOnly();
}

BENCHMARK(BM_Frame)->ArgName("sleeping")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step)->ArgName("sleeping")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldStepOnly)->ArgName("sleeping")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Keeps each run's time so the summary can set them against each other.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> micros;
    std::map<std::string, double> stepsPerFrame;

    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the case.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            std::string name = r.run_name.str();
            if (!median && _haveMedian.count(name)) continue;
            if (median) _haveMedian.insert(name);
            micros[name] = r.GetAdjustedRealTime();
            auto it = r.counters.find("steps_per_frame");
            if (it != r.counters.end()) stepsPerFrame[name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> _haveMedian;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%d resting circles, fixed step %.2f s, 30 frames per second\n", kCircles,
                double(Time::fixedDeltaTime));
    for (const char* sleeping : {"1", "0"}) {
        std::string suffix = std::string("/sleeping:") + sleeping;
        auto frame = reporter.micros.find("BM_Frame" + suffix);
        auto bare = reporter.micros.find("BM_WorldStepOnly" + suffix);
        auto ours = reporter.micros.find("BM_Step" + suffix);
        if (frame == reporter.micros.end() || bare == reporter.micros.end()) continue;
        double steps = reporter.stepsPerFrame["BM_Frame" + suffix];
        double bareFrame = bare->second * steps;
        std::printf("sleeping %s: frame %.1f us (%.2f steps), bare Box2D steps for it %.1f us, ratio %.2f",
                    sleeping[0] == '1' ? "on " : "off", frame->second, steps, bareFrame,
                    bareFrame > 0 ? frame->second / bareFrame : 0.0);
        if (ours != reporter.micros.end())
            std::printf("; one step with sync and dispatch %.1f us vs bare %.1f us", ours->second,
                        bare->second);
        std::printf("\n");
    }
    return 0;
}
