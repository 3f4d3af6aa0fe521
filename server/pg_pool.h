#pragma once
// A pool of PostgreSQL connections for the scaled-out backend. A connection
// that breaks (a restart of the server) empties the pool, as the idle ones
// most likely died with it, and the work runs once more on a fresh
// connection; a commit whose outcome is unknown is never run twice (pqxx
// reports that as in_doubt_error, not broken_connection). Failures come out
// as StoreError.

#include <functional>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "rank_store.h"

class PgPool {
public:
    // `prepare` readies each new connection (its prepared statements).
    PgPool(std::string url, std::function<void(pqxx::connection&)> prepare)
        : _url(std::move(url)), _prepare(std::move(prepare)) {}

    template <typename F>
    auto Run(F&& f) -> decltype(f(std::declval<pqxx::connection&>())) {
        for (int attempt = 0;; ++attempt) {
            std::unique_ptr<pqxx::connection> c = attempt == 0 ? Take() : nullptr;
            try {
                if (!c) c = Connect();
                if constexpr (std::is_void_v<decltype(f(*c))>) {
                    f(*c);
                    Give(std::move(c));
                    return;
                } else {
                    auto r = f(*c);
                    Give(std::move(c));
                    return r;
                }
            } catch (const pqxx::broken_connection& e) {
                {
                    std::lock_guard lock(_mutex);
                    _idle.clear();
                }
                if (attempt == 0) continue;
                throw StoreError(std::string("postgresql: ") + e.what());
            } catch (const pqxx::failure& e) {  // SQL errors; the connection is dropped
                throw StoreError(std::string("postgresql: ") + e.what());
            }
        }
    }

private:
    std::unique_ptr<pqxx::connection> Take() {
        std::lock_guard lock(_mutex);
        if (_idle.empty()) return nullptr;
        auto c = std::move(_idle.back());
        _idle.pop_back();
        return c;
    }
    void Give(std::unique_ptr<pqxx::connection> c) {
        std::lock_guard lock(_mutex);
        _idle.push_back(std::move(c));
    }
    std::unique_ptr<pqxx::connection> Connect() {
        auto c = std::make_unique<pqxx::connection>(_url);
        _prepare(*c);
        return c;
    }

    const std::string _url;
    const std::function<void(pqxx::connection&)> _prepare;
    std::mutex _mutex;
    std::vector<std::unique_ptr<pqxx::connection>> _idle;
};
