#pragma once
// A real orchard-rankd on a free loopback port with its own SQLite file, for
// tests of the game against its server. Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

class RankdProcess {
public:
    // False when the server did not answer within a few seconds. `extra`
    // goes on its command line.
    bool Start(const std::vector<std::string>& extra = {}) {
        _port = FreeLoopbackPort();
        _extra = extra;
        return Launch();
    }
    // The server's store is replaced by an empty one: the same address, and
    // the ids it hands out start again from the first.
    bool ReplaceStore() {
        _process.Kill();
        ++_generation;
        for (int i = 0; i < 500 && Accepts(_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Launch();
    }
    // What the server's own file holds, through the sqlite3 shell: the rows,
    // one a line, without the last line break.
    std::string Query(const std::string& sql) const {
        std::string cmd = "sqlite3 '" + dbFile() + "' \"" + sql + "\"";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // The store the server uses now.
    std::string dbFile() const {
        return _dir /
               (_generation == 0 ? std::string("rank.db") : "rank" + std::to_string(_generation) + ".db");
    }
    int port() const { return _port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    const TempDir& dir() const { return _dir; }

private:
    bool Launch() {
        std::vector<std::string> args = {ORCHARD_RANKD_BINARY,
                                         "--listen",
                                         "127.0.0.1:" + std::to_string(_port),
                                         "--db",
                                         "sqlite:" + dbFile(),
                                         "--rate-limit",
                                         "0"};
        args.insert(args.end(), _extra.begin(), _extra.end());
        if (!_process.Start(args)) return false;
        for (int i = 0; i < 500; ++i) {
            if (Accepts(_port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static bool Accepts(int port) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return ok;
    }

    TempDir _dir{"orchard-rankd"};
    Subprocess _process;
    int _port = 0;
    int _generation = 0;
    std::vector<std::string> _extra;  // on every launch's command line
};
