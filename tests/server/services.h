/*
 * Both classes run their server through shell command lines and take a zero exit status as
 * success. A constructor checks the installation, takes a port and starts the server; the
 * destructor stops it before the folder member is destroyed. Start and Stop may also be called in
 * between, to restart on the same port: PostgreSQL then comes back with its committed data, Redis
 * empty.
 */
#pragma once
// A real PostgreSQL 15 and Redis 7 for the tests, each in its own temporary
// folder on a free loopback port, stopped and removed when the object goes.
// As root, PostgreSQL runs as the `postgres` user the package creates.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/loopback.h"
#include "support/temp_dir.h"

inline int Shell(const std::string& command) {
    return std::system(command.c_str());
}

inline const char* PG_BIN = "/usr/lib/postgresql/15/bin";

class Postgres {
public:
    Postgres() : _dir("orchard-pg") {
        if (!std::filesystem::exists(std::string(PG_BIN) + "/pg_ctl"))
            throw std::runtime_error(std::string("PostgreSQL 15 is not installed (no ") + PG_BIN +
                                     "/pg_ctl): tools/test installs it");
        _port = FreeLoopbackPort();
        std::string dir = _dir.path().string();
        // initdb and pg_ctl refuse to run as root, hence the prefix; the folder must belong to
        // that user before initdb writes into it.
        _as = geteuid() == 0 ? "runuser -u postgres -- " : "";
        if (geteuid() == 0) Shell("chown postgres " + dir);
        if (Shell(_as + PG_BIN + "/initdb -N -D " + dir + "/data -A trust -U orchard >" + dir +
                  "/initdb.log 2>&1") != 0)
            throw std::runtime_error("initdb failed, see " + dir + "/initdb.log");
        Start();
    }
    ~Postgres() { Stop(); }

    void Start() {
        std::string dir = _dir.path().string();
        // The Unix socket goes into the private folder too, not the system's default one. With -w
        // the command returns only once the server accepts connections, so NewDatabase can follow
        // at once.
        std::string cmd = _as + PG_BIN + "/pg_ctl -D " + dir + "/data -o \"-p " + std::to_string(_port) +
                          " -k " + dir + " -c listen_addresses=127.0.0.1 -c fsync=on\" -l " + dir +
                          "/log -w start >/dev/null";
        if (Shell(cmd) != 0) throw std::runtime_error("PostgreSQL did not start, see " + dir + "/log");
        _running = true;
    }
    // The cluster is thrown away, so its stop skips the shutdown checkpoint.
    void Stop() {
        if (!_running) return;
        // Committed rows survive an immediate stop: the next Start replays them from the
        // write-ahead log.
        Shell(_as + PG_BIN + "/pg_ctl -D " + _dir.path().string() +
              "/data -m immediate -w stop >/dev/null 2>&1");
        _running = false;
    }

    // A fresh, empty database on this server.
    std::string NewDatabase() {
        // Names run t1, t2 and so on, and the count goes on after a restart, when the earlier
        // databases still exist.
        std::string name = "t" + std::to_string(++_databases);
        std::string cmd = std::string(PG_BIN) + "/createdb -h 127.0.0.1 -p " + std::to_string(_port) +
                          " -U orchard " + name;
        if (Shell(cmd) != 0) throw std::runtime_error("createdb failed");
        return "postgresql://orchard@127.0.0.1:" + std::to_string(_port) + "/" + name;
    }

private:
    TempDir _dir;
    std::string _as;
    int _port = 0;
    int _databases = 0;
    bool _running = false;
};

class Redis {
public:
    Redis() : _dir("orchard-redis") {
        if (Shell("command -v redis-server >/dev/null") != 0)
            throw std::runtime_error("redis-server is not installed: tools/test installs it");
        _port = FreeLoopbackPort();
        Start();
    }
    ~Redis() { Stop(); }

    void Start() {
        std::string dir = _dir.path().string();
        std::string cmd = "redis-server --port " + std::to_string(_port) +
                          " --bind 127.0.0.1 --save '' --appendonly no --daemonize yes --dir " + dir +
                          " --pidfile " + dir + "/pid --logfile " + dir + "/log";
        if (Shell(cmd) != 0) throw std::runtime_error("redis-server did not start");
        // A daemonized start can return before the server listens, so this asks up to 200 times,
        // 20 ms apart: about 4 s plus the pings' own time.
        for (int i = 0; i < 200; ++i) {
            if (Shell("redis-cli -p " + std::to_string(_port) + " ping >/dev/null 2>&1") == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("redis-server does not answer");
    }
    // Everything it held is gone afterwards: it keeps nothing on disk.
    void Stop() {
        std::ifstream f(_dir.path() / "pid");
        pid_t pid = 0;
        // The pid file stands for "running": after an earlier Stop there is none and nothing to
        // do. A pid of 0 must not reach kill, which would take it as the whole process group.
        if (!(f >> pid) || pid <= 0) return;
        Shell("redis-cli -p " + std::to_string(_port) + " shutdown nosave >/dev/null 2>&1");
        // Signal 0 only asks whether the process exists. Waiting up to about 2 s for its end lets
        // another Start take the port.
        for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::filesystem::remove(_dir.path() / "pid");
    }
    void Flush() { Shell("redis-cli -p " + std::to_string(_port) + " flushall >/dev/null"); }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(_port); }

private:
    TempDir _dir;
    int _port = 0;
};
