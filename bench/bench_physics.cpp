// Cost of a frame with a resting pile of 150 circles (our transform sync,
// the Box2D steps, contact dispatch and the scene's update), against the
// bare Box2D steps for the same pile. Run on one core:
//   taskset -c 2 build/bench/bench_physics --benchmark_repetitions=5
// Each case is run with Box2D's sleeping on (the pile dozes off, as it does
// in the game once it settles) and off (every body awake: the worst case).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "median_reporter.h"
#include "platform/scene/time.h"
#include "support/frame_driver.h"
#include "support/physics_pile.h"

namespace {

constexpr int CIRCLES = 150;
constexpr int SETTLE_FRAMES = 600;  // 20 s of game time

void BuildRestingPile(bool sleeping) {
    FrameDriver::Reset();
    Physics2D::SetSleepingAllowed(sleeping);
    BuildPile({.count = CIRCLES});
    FrameDriver::Step(SETTLE_FRAMES);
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%d resting circles, fixed step %.2f s, 30 frames per second\n", CIRCLES,
                double(Time::fixedDeltaTime));
    for (const char* sleeping : {"1", "0"}) {
        std::string suffix = std::string("/sleeping:") + sleeping;
        auto frame = reporter.times.find("BM_Frame" + suffix);
        auto bare = reporter.times.find("BM_WorldStepOnly" + suffix);
        auto ours = reporter.times.find("BM_Step" + suffix);
        if (frame == reporter.times.end() || bare == reporter.times.end()) continue;
        double steps = reporter.counters["BM_Frame" + suffix]["steps_per_frame"];
        double bareFrame = bare->second * steps;
        std::printf("sleeping %s: frame %.1f us (%.2f steps), bare Box2D steps for it %.1f us, ratio %.2f",
                    sleeping[0] == '1' ? "on " : "off", frame->second, steps, bareFrame,
                    bareFrame > 0 ? frame->second / bareFrame : 0.0);
        if (ours != reporter.times.end())
            std::printf("; one step with sync and dispatch %.1f us vs bare %.1f us", ours->second,
                        bare->second);
        std::printf("\n");
    }
    return 0;
}
