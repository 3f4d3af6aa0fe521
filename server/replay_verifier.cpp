#include "replay_verifier.h"

#include <time.h>

#include <cstdio>
#include <filesystem>

#include "gameplay/replay_player.h"
#include "platform/scene/assets.h"
#include "platform/scene/log.h"
#include "protocol/replay.h"

namespace {
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

ReplayVerifier::ReplayVerifier(ReplayVerifierConfig config) : _config(config) {
    // Without the drawings every piece is sized wrongly: no replay would play
    // to its score, and each would run to the CPU limit. The game's own log
    // is off on the verifier's thread, so the operator hears it here.
    std::error_code ec;
    if (!std::filesystem::is_directory(Assets::Path("sprites/fruits"), ec))
        std::fprintf(stderr,
                     "{\"warning\":\"no piece drawings: replays will not verify\",\"assets\":\"%s\","
                     "\"fix\":\"set ORCHARD_ASSETS\"}\n",
                     Assets::Dir().c_str());
    _thread = std::thread([this] { Work(); });
}

ReplayVerifier::~ReplayVerifier() {
    {
        std::lock_guard lock(_m);
        _stop = true;
    }
    _cv.notify_all();
    _thread.join();
}

ReplayVerifier::Judgement ReplayVerifier::Count(Judgement j) {
    std::lock_guard lock(_m);
    if (!j.store)
        ++_counters.refused;
    else if (j.verified)
        ++_counters.verified;
    else
        ++_counters.unverified;
    return j;
}

ReplayVerifier::Judgement ReplayVerifier::Judge(const std::string* replay, uint32_t claimedScore) {
    auto judged = [&](bool verified, std::string reason, bool busy = false) {
        bool store = verified || !_config.required;
        return Count({store, verified, busy, std::move(reason)});
    };
    if (!replay) return judged(false, "no replay");
    // The bound is checked on the text, before anything is decoded.
    if (replay->size() > (Replay::MAX_FILE_BYTES * 4 + 2) / 3) return judged(false, "replay: too large");
    std::optional<std::vector<uint8_t>> file = Replay::FromBase64Url(*replay);
    if (!file) return judged(false, "replay: not base64url");

    Job job;
    job.file = std::move(*file);
    std::future<std::pair<bool, std::string>> done = job.result.get_future();
    bool queued = false;
    {
        std::lock_guard lock(_m);
        if (_queue.size() + _playing < _config.queueMax) {
            _queue.push_back(&job);
            queued = true;
        }
    }
    if (!queued) return judged(false, "replay: the verifier is busy", true);
    _cv.notify_one();
    auto [ok, what] = done.get();
    if (!ok) return judged(false, "replay: " + what);
    if (job.score != claimedScore)
        return judged(false, "replay scores " + std::to_string(job.score) + ", not the claimed " +
                                 std::to_string(claimedScore));
    return judged(true, "");
}

void ReplayVerifier::Work() {
    // The simulation's log lines are the game's, not the server's.
    Debug::SetEcho(false);
    Debug::SetEnabled(false);
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(_m);
            _cv.wait(lock, [this] { return _stop || !_queue.empty(); });
            if (_queue.empty()) return;
            job = _queue.front();
            _queue.pop_front();
            _playing = 1;
        }
        double start = ThreadCpuSeconds();
        RoundReplay::Verdict v = RoundReplay::Verify(job->file, _config.cpuSeconds);
        double spent = ThreadCpuSeconds() - start;
        {
            std::lock_guard lock(_m);
            _counters.seconds += spent;
            _playing = 0;
        }
        job->score = v.score;
        job->result.set_value({v.ok, v.ok ? std::string() : v.error});
    }
}

ReplayVerifier::Counters ReplayVerifier::counters() const {
    std::lock_guard lock(_m);
    return _counters;
}
