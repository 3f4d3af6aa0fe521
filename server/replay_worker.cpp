#include "replay_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "gameplay/replay_player.h"
#include "platform/scene/log.h"
#include "protocol/replay.h"

namespace {

constexpr size_t VERDICT_MAX_BYTES = 64 * 1024;  // a verdict is some 100 bytes

std::string HowItEnded(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = sigabbrev_np(WTERMSIG(status));
        return "killed by " +
               (name ? "SIG" + std::string(name) : "signal " + std::to_string(WTERMSIG(status)));
    }
    return "stopped";
}

// 1 when all `n` bytes came, 0 at the end of input before the first, -1 when it ended midway.
int ReadAll(int fd, uint8_t* to, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t got = read(fd, to + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return done == 0 && got == 0 ? 0 : -1;
        done += size_t(got);
    }
    return 1;
}

bool WriteAll(int fd, const char* from, size_t n) {
    while (n > 0) {
        ssize_t put = write(fd, from, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        from += put;
        n -= size_t(put);
    }
    return true;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::optional<ReplayWorker::Verdict> ParseVerdict(const std::string& line) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto ok = j.find("ok"), score = j.find("score"), error = j.find("error"), cpu = j.find("cpu_seconds");
    if (ok == j.end() || !ok->is_boolean()) return std::nullopt;
    ReplayWorker::Verdict v;
    v.ok = ok->get<bool>();
    if (v.ok) {
        if (score == j.end() || !score->is_number_unsigned() || score->get<uint64_t>() > UINT32_MAX)
            return std::nullopt;
        v.score = uint32_t(score->get<uint64_t>());
    } else {
        if (error == j.end() || !error->is_string()) return std::nullopt;
        v.error = error->get<std::string>();
    }
    if (cpu != j.end()) {
        if (!cpu->is_number() || !(cpu->get<double>() >= 0)) return std::nullopt;
        v.cpuSeconds = cpu->get<double>();
    }
    return v;
}

}  // namespace

bool ReplayWorker::Start(const std::string& program, double cpuSeconds, std::string& failure) {
    Stop();
    // The status pipe stays open in the child until its exec: an errno
    // written to it is the exec's failure, its end without one is success.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, status[2] = {-1, -1};
    auto closeAll = [&] {
        for (int fd : {in[0], in[1], out[0], out[1], status[0], status[1]})
            if (fd >= 0) close(fd);
    };
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        failure = std::string("pipe: ") + std::strerror(errno);
        closeAll();
        return false;
    }
    // Everything the child needs is made before the fork: between fork and
    // exec it may only make system calls.
    std::string seconds = std::to_string(cpuSeconds);
    char flag[] = "--replay-worker";
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), flag, seconds.data(), nullptr};
    // The simulation stops a replay itself at cpuSeconds; the kernel's limit
    // is the backstop for a round stuck where it does not look. The worker
    // sets it afresh before each replay, since the limit counts the whole
    // process's time.
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_cur = rlim_t(std::ceil(cpuSeconds)) + 2;
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
    const rlimit noCore{0, 0};
    sigset_t none;
    sigemptyset(&none);
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    const pid_t parent = getpid();

    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        fcntl(STDIN_FILENO, F_SETFD, 0);
        fcntl(STDOUT_FILENO, F_SETFD, 0);
        if (status[1] != 3) dup3(status[1], 3, O_CLOEXEC);
        // Nothing of the server's (its sockets, its store's files) goes with it.
        close_range(4, ~0U, 0);
        sigaction(SIGPIPE, &dflt, nullptr);
        sigprocmask(SIG_SETMASK, &none, nullptr);  // the server blocks SIGTERM on its threads
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_CORE, &noCore);
        execv(argv[0], argv.data());
        int e = errno;
        (void)!write(3, &e, sizeof e);
        _exit(127);
    }
    if (pid < 0) {
        failure = std::string("fork: ") + std::strerror(errno);
        closeAll();
        return false;
    }
    close(in[0]);
    close(out[1]);
    close(status[1]);
    int execError = 0;
    ssize_t got;
    do got = read(status[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got == sizeof execError) {
        failure = "cannot run " + program + ": " + std::strerror(execError);
        close(in[1]), close(out[0]);
        waitpid(pid, nullptr, 0);
        return false;
    }
    _pid = pid;
    _in = in[1];
    _out = out[0];
    fcntl(_in, F_SETFL, O_NONBLOCK);
    fcntl(_out, F_SETFL, O_NONBLOCK);
    return true;
}

bool ReplayWorker::Running(std::string* failure) {
    if (_pid <= 0) return false;
    int status = 0;
    pid_t ended = waitpid(_pid, &status, WNOHANG);
    if (ended == 0) return true;
    if (failure) *failure = ended == _pid ? HowItEnded(status) : std::string("lost: ") + std::strerror(errno);
    _pid = -1;
    CloseFds();
    return false;
}

std::optional<ReplayWorker::Verdict> ReplayWorker::Play(std::span<const uint8_t> file, double wallSeconds,
                                                        std::string& failure) {
    if (!Running(&failure)) {
        if (failure.empty()) failure = "not running";
        return std::nullopt;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    std::vector<uint8_t> message(4 + file.size());
    for (int i = 0; i < 4; ++i) message[size_t(i)] = uint8_t(file.size() >> (8 * i));
    std::copy(file.begin(), file.end(), message.begin() + 4);
    size_t sent = 0;
    std::string answer;
    // Ends the worker and says how it went, for the failures below.
    auto fail = [&](const std::string& what) -> std::optional<Verdict> {
        int status = 0;
        pid_t pid = _pid;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        _pid = -1;
        CloseFds();
        failure = what.empty() ? HowItEnded(status) : what;
        return std::nullopt;
    };
    while (answer.find('\n') == std::string::npos) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            char what[64];
            std::snprintf(what, sizeof what, "no verdict within %g s", wallSeconds);
            return fail(what);
        }
        pollfd fds[2] = {{_out, POLLIN, 0}, {sent < message.size() ? _in : -1, POLLOUT, 0}};
        if (poll(fds, 2, int(std::min<int64_t>(left.count(), 60'000))) < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("poll: ") + std::strerror(errno));
        }
        if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
            ssize_t n = write(_in, message.data() + sent, message.size() - sent);
            if (n > 0)
                sent += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return fail("");  // EPIPE: it is gone
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            char buf[4096];
            ssize_t n = read(_out, buf, sizeof buf);
            if (n == 0) return fail("");
            if (n > 0) answer.append(buf, size_t(n));
            if (answer.size() > VERDICT_MAX_BYTES) return fail("answered something other than a verdict");
        }
    }
    // One line answers one replay, and nothing may come before it is asked.
    std::optional<Verdict> v;
    if (sent == message.size() && answer.back() == '\n')
        v = ParseVerdict(answer.substr(0, answer.size() - 1));
    if (!v) return fail("answered something other than a verdict");
    return v;
}

void ReplayWorker::Stop() {
    if (_pid <= 0) {
        CloseFds();
        return;
    }
    // Its input's end is its signal to exit; its output closes as it does.
    close(_in);
    _in = -1;
    pollfd hangup{_out, POLLIN, 0};
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
         std::chrono::steady_clock::now() < until;) {
        char buf[256];
        if (poll(&hangup, 1, 100) > 0 && read(_out, buf, sizeof buf) == 0) break;
    }
    Kill();
}

void ReplayWorker::Kill() {
    if (_pid > 0) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) != _pid) {
            kill(_pid, SIGKILL);
            waitpid(_pid, &status, 0);
        }
        _pid = -1;
    }
    CloseFds();
}

void ReplayWorker::CloseFds() {
    if (_in >= 0) close(_in);
    if (_out >= 0) close(_out);
    _in = _out = -1;
}

int RunReplayWorker(const std::vector<std::string>& args) {
    char* end = nullptr;
    double cpuSeconds = args.size() == 1 ? std::strtod(args[0].c_str(), &end) : 0;
    if (!end || *end || !(cpuSeconds > 0 && cpuSeconds < 1e6)) {
        std::fputs(
            "usage (internal, started by orchard-rankd itself): orchard-rankd --replay-worker CPU_SECONDS\n",
            stderr);
        return 2;
    }
    // The simulation's log lines are the game's, not the server's.
    Debug::SetEcho(false);
    Debug::SetEnabled(false);
    // The CPU limit the server set is the allowance of one replay.
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    const rlim_t allowance = cpu.rlim_cur;
    std::vector<uint8_t> file;
    for (;;) {
        uint8_t head[4];
        int got = ReadAll(STDIN_FILENO, head, sizeof head);
        if (got == 0) return 0;  // the server is done with this worker
        if (got < 0) return 1;
        uint32_t size =
            uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
        if (size > Replay::MAX_FILE_BYTES) return 1;  // the server never sends one; the stream is not ours
        file.resize(size);
        if (ReadAll(STDIN_FILENO, file.data(), size) != 1) return 1;

        if (allowance != RLIM_INFINITY) {
            rusage used{};
            getrusage(RUSAGE_SELF, &used);
            cpu.rlim_cur = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1) + allowance;
            if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
            setrlimit(RLIMIT_CPU, &cpu);
        }
        double start = ProcessCpuSeconds();
        RoundReplay::Verdict v = RoundReplay::Verify(file, cpuSeconds);
        nlohmann::json line = nlohmann::json::parse(RoundReplay::ToJson(v));
        line["cpu_seconds"] = ProcessCpuSeconds() - start;
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (!WriteAll(STDOUT_FILENO, text.data(), text.size())) return 1;
    }
}
