#pragma once
// A child process with its stdin and stdout on pipes, for driving the game
// binary line by line (end-to-end tests, the start-up benchmark). stderr is
// inherited so the child's log shows up beside the test output.
// Header-only: the benchmarks include it without the test support library.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class Subprocess {
public:
    Subprocess() = default;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess() {
        CloseInput();
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) close(_out);
    }

    bool Start(const std::vector<std::string>& args) {
        // A process that ran before leaves its pipes behind.
        CloseInput();
        if (_out >= 0) close(_out);
        _out = -1;
        _buffer.clear();
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]), close(in[1]);
            return false;
        }
        _pid = fork();
        if (_pid < 0) return false;
        if (_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        _in = in[1];
        _out = out[0];
        signal(SIGPIPE, SIG_IGN);  // a child that died must fail a write, not kill the test
        return true;
    }

    bool WriteLine(const std::string& line) {
        std::string data = line + "\n";
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = write(_in, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    // One line without its newline; false on end of output or timeout.
    bool ReadLine(std::string& line, int timeoutMs = 30000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t nl = _buffer.find('\n');
            if (nl != std::string::npos) {
                line = _buffer.substr(0, nl);
                _buffer.erase(0, nl + 1);
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{_out, POLLIN, 0};
            int r = poll(&p, 1, int(left.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            char chunk[4096];
            ssize_t n = read(_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            _buffer.append(chunk, size_t(n));
        }
    }

    void CloseInput() {
        if (_in >= 0) close(_in);
        _in = -1;
    }

    // Sends `sig` (SIGTERM: the end a session manager asks for) and does not wait.
    void Signal(int sig) {
        if (_pid > 0) kill(_pid, sig);
    }

    // Kills the child at once (no chance to clean up) and reaps it.
    void Kill() {
        if (_pid <= 0) return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    pid_t pid() const { return _pid; }

    // The exit code, or -1 when it had to be killed after the timeout (or died of a signal).
    int Wait(int timeoutMs = 30000) {
        if (_pid <= 0) return -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        for (;;) {
            pid_t r = waitpid(_pid, &status, WNOHANG);
            if (r == _pid) break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                _pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
    int _in = -1, _out = -1;
    std::string _buffer;
};
