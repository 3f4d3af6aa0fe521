/*
 * Stores finished rounds as numbered files and removes the oldest beyond the limit. Keep lists the
 * numbers present, writes under the next free one, prunes, and then replaces the best round's file
 * if asked. Several copies of the game may share the folder, so a number counts as taken only once
 * its file has been created.
 */
#include "gameplay/replay_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/app/app.h"
#include "platform/scene/log.h"
#include "platform/storage/prefs_store.h"

namespace fs = std::filesystem;

namespace ReplayFiles {

namespace {

constexpr const char* PREFIX = "round-";
constexpr const char* SUFFIX = ".orpl";

// The numbers of the round files there, ascending.
std::vector<long> Numbers(const fs::path& dir) {
    std::vector<long> out;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        long n = 0;
        char tail = 0;
        // The 6 is the length of PREFIX and must change with it. "round-000012.orpl" yields n = 12
        // and tail 'l', while best.orpl fails the prefix test and so is never pruned.
        if (name.starts_with(PREFIX) && name.ends_with(SUFFIX) &&
            std::sscanf(name.c_str() + 6, "%ld.orp%c", &n, &tail) == 2 && tail == 'l' && n >= 0)
            out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

fs::path RoundPath(const fs::path& dir, long n) {
    char name[40];
    std::snprintf(name, sizeof name, "%s%06ld%s", PREFIX, n, SUFFIX);
    return dir / name;
}

bool WriteNew(const fs::path& path, const std::vector<uint8_t>& file) {
    // O_EXCL: another copy of the game on the same data may take the same number.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A short write counts as a failure.
    bool ok = ::write(fd, file.data(), file.size()) == ssize_t(file.size());
    // close stands first so that it runs even after a failed write; it can also report a write
    // error of its own.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return ok;
}

}  // namespace

std::string Dir() {
    const std::string& configured = App::config().dataDir;
    return (configured.empty() ? DefaultDataDir() : configured) + "/replays";
}

void Keep(const std::vector<uint8_t>& file, bool newBest) {
    fs::path dir = Dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<long> numbers = Numbers(dir);
    // One above the highest, so gaps are not refilled: 3 and 7 lead to 8.
    long next = numbers.empty() ? 1 : numbers.back() + 1;
    bool written = false;
    for (int attempt = 0; attempt < 8 && !written; ++attempt, ++next) {
        written = WriteNew(RoundPath(dir, next), file);
        if (written) numbers.push_back(next);
    }
    if (!written) Debug::LogWarning("replay: could not be written in " + dir.string());
    // With 52 files, i = 0 and 1 are removed and 50 stay. Adding KEPT to i avoids a subtraction
    // that would wrap around when there are fewer files than that.
    for (size_t i = 0; i + KEPT < numbers.size(); ++i) fs::remove(RoundPath(dir, numbers[i]), ec);
    if (!newBest || !written) return;
    // Written beside, then renamed over: best.orpl is never half a file.
    fs::path best = dir / "best.orpl", fresh = dir / "best.orpl.new";
    // A leftover from an interrupted run would make the O_EXCL open fail.
    fs::remove(fresh, ec);
    if (!WriteNew(fresh, file) || (fs::rename(fresh, best, ec), ec))
        Debug::LogWarning("replay: the best round's could not be kept in " + dir.string());
}

}  // namespace ReplayFiles
