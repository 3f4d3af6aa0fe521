#pragma once
// One replay verifier process: orchard-rankd started again as
// `orchard-rankd --replay-worker CPU_SECONDS`. The round's simulation keeps
// its scene in process-wide state, so each replay plays in a process of its
// own: several play at once, and a replay that brings the simulation down
// takes only its worker with it.
//
// On the pipes: each replay goes in as a u32 little-endian length and the
// file; each comes back as one line, RoundReplay::ToJson's verdict with
// "cpu_seconds" (the CPU time it took) added.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ReplayWorker {
public:
    struct Verdict {
        bool ok = false;
        uint32_t score = 0;  // when ok
        std::string error;   // when not ok: why the replay does not play to its score
        double cpuSeconds = 0;
    };

    ReplayWorker() = default;
    ~ReplayWorker() { Stop(); }
    ReplayWorker(const ReplayWorker&) = delete;
    ReplayWorker& operator=(const ReplayWorker&) = delete;

    // Runs `program --replay-worker cpuSeconds` with a CPU limit a little
    // above cpuSeconds, a core size of 0, and SIGKILL when the calling thread
    // ends (keep the thread as long as the worker). False with `failure` set.
    bool Start(const std::string& program, double cpuSeconds, std::string& failure);
    // True while the process runs; one that ended by itself is reaped and
    // `failure` says how it ended.
    bool Running(std::string* failure = nullptr);
    // Plays one file. No verdict (with `failure` set) when the worker dies,
    // answers something other than a verdict or takes longer than
    // `wallSeconds`: it is then killed and reaped, and Running() is false.
    std::optional<Verdict> Play(std::span<const uint8_t> file, double wallSeconds, std::string& failure);
    // Closes the worker's input, gives it a moment to end, then kills it.
    void Stop();
    pid_t pid() const { return _pid; }

private:
    void Kill();
    void CloseFds();

    pid_t _pid = -1;
    int _in = -1;   // the worker's stdin
    int _out = -1;  // the worker's stdout
};

// `orchard-rankd --replay-worker CPU_SECONDS`: verdicts for the replays on
// stdin until it ends. Returns the exit status.
int RunReplayWorker(const std::vector<std::string>& args);
