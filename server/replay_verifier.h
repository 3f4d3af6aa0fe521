#pragma once
// Plays the replay that comes with a record and judges the claimed score
// against it. The round's simulation (the game's play field, stage rules and
// physics, drawn and heard by nothing) keeps its scene in process-wide
// state, so the replays play one at a time on the verifier's own thread: a
// request that brings one waits for its turn, the others never wait for it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReplayVerifierConfig {
    bool required = false;   // --require-verified: only records whose replay reproduces them are stored
    double cpuSeconds = 10;  // the most CPU time one replay may take
    size_t queueMax = 256;   // replays waiting or playing beyond this are not played (busy)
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
    };
    Counters counters() const;

private:
    struct Job {
        std::vector<uint8_t> file;
        std::promise<std::pair<bool, std::string>> result;  // ok and the score or the error
        uint32_t score = 0;
    };
    void Work();
    Judgement Count(Judgement j);

    ReplayVerifierConfig _config;
    mutable std::mutex _m;
    std::condition_variable _cv;
    std::deque<Job*> _queue;
    size_t _playing = 0;  // 1 while a replay plays
    bool _stop = false;
    Counters _counters;
    std::thread _thread;
};
