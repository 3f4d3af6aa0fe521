#pragma once
// Plays the replay that comes with a record and judges the claimed score
// against it. The round's simulation (the game's play field, stage rules and
// physics, drawn and heard by nothing) keeps its scene in process-wide
// state, so each replay plays in a worker process (ReplayWorker), as many at
// once as there are workers, started as the load needs them: a request that
// brings one waits for a free worker, the others never wait for them. A worker that dies, hangs or
// answers nonsense costs the record it played (not verified) and is replaced.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <thread>
#include <vector>

class ReplayWorker;

struct ReplayVerifierConfig {
    bool required = false;   // --require-verified: only records whose replay reproduces them are stored
    double cpuSeconds = 10;  // the most CPU time one replay may take
    size_t queueMax = 256;   // replays waiting or playing beyond this are not played (busy)
    int workers = 1;         // --verify-workers: worker processes, each playing one replay at a time
    std::string program = "/proc/self/exe";  // run as `program --replay-worker CPU_SECONDS`
    double wallSeconds = 0;  // a worker with no verdict after this long is killed; 0: 3 × cpuSeconds + 5
    std::function<void(nlohmann::json)> log;  // a worker's failure as a JSON object; empty: not logged
};

class ReplayVerifier {
public:
    explicit ReplayVerifier(ReplayVerifierConfig config);
    ~ReplayVerifier();
    ReplayVerifier(const ReplayVerifier&) = delete;
    ReplayVerifier& operator=(const ReplayVerifier&) = delete;

    struct Judgement {
        bool store = true;  // false: refuse the record (422; 503 when busy) with `reason`
        bool verified = false;
        bool busy = false;   // too many replays waiting: not played
        std::string reason;  // why it is not verified; empty when it is
    };
    // `replay` is the form field's text (null when the field is absent).
    // Blocks until the replay has played.
    Judgement Judge(const std::string* replay, uint32_t claimedScore);

    struct Counters {
        uint64_t verified = 0;    // records whose replay reproduced them
        uint64_t refused = 0;     // records refused for their replay (or its absence)
        uint64_t unverified = 0;  // records stored without a reproducing replay
        double seconds = 0;       // CPU time spent playing replays
        uint64_t failures = 0;    // workers that died, hung or answered nonsense (each replaced)
    };
    Counters counters() const;

private:
    struct Job {
        std::vector<uint8_t> file;
        std::promise<std::pair<bool, std::string>> result;  // ok and the score or the error
        uint32_t score = 0;
    };
    void Work(size_t slot);  // one per worker: the thread that starts, feeds and ends it
    void ReapIdle(ReplayWorker& worker);
    void LogFailure(int pid, const std::string& what, size_t replayBytes);
    Judgement Count(Judgement j);

    ReplayVerifierConfig _config;
    mutable std::mutex _m;
    std::deque<Job*> _queue;
    std::unique_ptr<std::condition_variable[]> _wake;  // one per worker thread
    std::vector<size_t> _idle;  // the threads waiting for a replay, the latest to wait last
    size_t _playing = 0;        // replays handed to a worker
    bool _stop = false;
    Counters _counters;
    std::vector<std::thread> _threads;
};
