#include "replay_verifier.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/scene/assets.h"
#include "protocol/replay.h"
#include "replay_worker.h"

ReplayVerifier::ReplayVerifier(ReplayVerifierConfig config) : _config(std::move(config)) {
    // Without the drawings every piece is sized wrongly: no replay would play
    // to its score, and each would run to the CPU limit. The workers' own log
    // is off, so the operator hears it here.
    std::error_code ec;
    if (!std::filesystem::is_directory(Assets::Path("sprites/fruits"), ec))
        std::fprintf(stderr,
                     "{\"warning\":\"no piece drawings: replays will not verify\",\"assets\":\"%s\","
                     "\"fix\":\"set ORCHARD_ASSETS\"}\n",
                     Assets::Dir().c_str());
    if (_config.wallSeconds <= 0) _config.wallSeconds = 3 * _config.cpuSeconds + 5;
    // The workers start with the first replays that need them.
    size_t slots = size_t(std::max(1, _config.workers));
    _wake = std::make_unique<std::condition_variable[]>(slots);
    for (size_t i = 0; i < slots; ++i) _threads.emplace_back([this, i] { Work(i); });
}

ReplayVerifier::~ReplayVerifier() {
    {
        std::lock_guard lock(_m);
        _stop = true;
    }
    for (size_t i = 0; i < _threads.size(); ++i) _wake[i].notify_all();
    for (std::thread& t : _threads) t.join();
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
    size_t slot = SIZE_MAX;
    {
        std::lock_guard lock(_m);
        if (_queue.size() + _playing < _config.queueMax) {
            _queue.push_back(&job);
            queued = true;
            // The worker idle the shortest time: under a light load one warm
            // worker plays everything, and more start only as the load needs.
            if (!_idle.empty()) {
                slot = _idle.back();
                _idle.pop_back();
            }
        }
    }
    if (!queued) return judged(false, "replay: the verifier is busy", true);
    if (slot != SIZE_MAX) _wake[slot].notify_one();
    auto [ok, what] = done.get();
    if (!ok) return judged(false, "replay: " + what);
    if (job.score != claimedScore)
        return judged(false, "replay scores " + std::to_string(job.score) + ", not the claimed " +
                                 std::to_string(claimedScore));
    return judged(true, "");
}

void ReplayVerifier::Work(size_t slot) {
    // The worker lives as long as this thread: it is killed when the thread
    // that started it ends.
    ReplayWorker worker;
    std::unique_lock lock(_m);
    for (;;) {
        while (!_stop && _queue.empty()) {
            if (std::find(_idle.begin(), _idle.end(), slot) == _idle.end()) _idle.push_back(slot);
            if (worker.pid() <= 0)
                _wake[slot].wait(lock);
            else if (_wake[slot].wait_for(lock, std::chrono::seconds(1)) == std::cv_status::timeout)
                ReapIdle(worker);  // not left a zombie until the next replay
        }
        std::erase(_idle, slot);
        if (_queue.empty()) break;
        Job* job = _queue.front();
        _queue.pop_front();
        ++_playing;
        ReapIdle(worker);
        lock.unlock();

        std::string failure;
        std::optional<ReplayWorker::Verdict> v;
        if (worker.pid() > 0 || worker.Start(_config.program, _config.cpuSeconds, failure)) {
            pid_t pid = worker.pid();
            v = worker.Play(job->file, _config.wallSeconds, failure);
            if (!v) LogFailure(pid, failure, job->file.size());
        } else {
            LogFailure(-1, "cannot start a worker: " + failure, job->file.size());
        }
        lock.lock();
        --_playing;
        if (v)
            _counters.seconds += v->cpuSeconds;
        else
            ++_counters.failures;
        lock.unlock();
        job->score = v ? v->score : 0;
        job->result.set_value(!v ? std::pair{false, std::string("the verifier failed")}
                                 : std::pair{v->ok, v->ok ? std::string() : v->error});
        lock.lock();
    }
}

void ReplayVerifier::ReapIdle(ReplayWorker& worker) {
    pid_t pid = worker.pid();
    std::string ended;
    if (!worker.Running(&ended) && !ended.empty()) LogFailure(pid, "ended while idle: " + ended, 0);
}

void ReplayVerifier::LogFailure(int pid, const std::string& what, size_t replayBytes) {
    if (!_config.log) return;
    nlohmann::json line = {{"replay_worker", pid}, {"error", what}};
    if (replayBytes > 0) line["replay_bytes"] = replayBytes;
    _config.log(std::move(line));
}

ReplayVerifier::Counters ReplayVerifier::counters() const {
    std::lock_guard lock(_m);
    return _counters;
}
