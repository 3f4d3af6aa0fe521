/*
 * Listens on a loopback port the kernel picks and handles connections one after another on a
 * background thread until the object is destroyed. The constructor has the port listening before
 * that thread starts, so a client can connect as soon as construction returns. The response and
 * mode are set before the thread starts and not changed later, so they need no lock; the recorded
 * requests are shared with the test's thread under a mutex. Destruction raises a stop flag, joins
 * the thread and only then closes the sockets.
 */
#pragma once
// A minimal HTTP server on a loopback port for client tests: it answers every
// request with one canned response, or (Stall) accepts and never answers, and
// keeps the requests it read. Header-only, one thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TinyHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        // Sent as they stand after the status line. Serve adds Connection and Content-Length
        // itself, so leave those two out.
        std::vector<std::string> headers;  // "Name: value"
    };
    enum class Mode { Answer, Stall };

    explicit TinyHttpServer(Response response, Mode mode = Mode::Answer)
        : _response(std::move(response)), _mode(mode) {
        _listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        // On failure no thread is started and port() stays 0.
        if (bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(_listen, 16) != 0)
            return;
        socklen_t len = sizeof addr;
        getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _thread = std::thread([this] { Serve(); });
    }
    ~TinyHttpServer() {
        // The join has to come before the closes, because Serve uses _listen and _held without a
        // lock.
        _stop = true;
        if (_thread.joinable()) _thread.join();
        for (int fd : _held) close(fd);
        if (_listen >= 0) close(_listen);
    }
    int port() const { return _port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    std::vector<std::string> requests() {
        std::lock_guard lock(_mutex);
        return _requests;
    }

private:
    void Serve() {
        while (!_stop) {
            pollfd p{_listen, POLLIN, 0};
            // The 20 ms limit lets the loop see _stop even when no client connects.
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            if (_mode == Mode::Stall) {
                _held.push_back(fd);  // open and silent until the server goes
                continue;
            }
            std::string request = ReadRequest(fd);
            {
                // Stored before the answer goes out, so a client that has its response will find
                // its request in requests().
                std::lock_guard lock(_mutex);
                _requests.push_back(request);
            }
            std::string out = "HTTP/1.1 " + std::to_string(_response.status) + " X\r\nConnection: close\r\n";
            for (const auto& h : _response.headers) out += h + "\r\n";
            out += "Content-Length: " + std::to_string(_response.body.size()) + "\r\n\r\n" + _response.body;
            for (size_t sent = 0; sent < out.size();) {
                // MSG_NOSIGNAL turns a client that hung up early into a failed send instead of a
                // SIGPIPE that would end the test process.
                ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            close(fd);
        }
    }
    // Headers and a Content-Length body.
    static std::string ReadRequest(int fd) {
        std::string data;
        char buf[4096];
        // npos means the headers are not complete yet, so the total size is unknown.
        size_t want = std::string::npos;
        while (want == std::string::npos || data.size() < want) {
            pollfd p{fd, POLLIN, 0};
            // A client that stays silent for 2 s ends the read, and whatever has arrived is
            // returned.
            if (poll(&p, 1, 2000) <= 0) break;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            data.append(buf, size_t(n));
            size_t end = data.find("\r\n\r\n");
            if (want == std::string::npos && end != std::string::npos) {
                size_t at = data.find("Content-Length:");
                // 15 is the length of "Content-Length:". When the header is missing, at is npos,
                // which is not below end, so the length is 0; a match inside the body is passed
                // over the same way.
                size_t length = at < end ? std::strtoul(data.c_str() + at + 15, nullptr, 10) : 0;
                // With the blank line found at 80 and a length of 5, want is 80 + 4 + 5 = 89
                // bytes.
                want = end + 4 + length;
            }
        }
        return data;
    }

    Response _response;
    Mode _mode;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
    std::vector<int> _held;
    std::mutex _mutex;
    std::vector<std::string> _requests;
};
