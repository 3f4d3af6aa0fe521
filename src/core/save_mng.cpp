/*
 * Keeps values as text in the preferences store and treats each write as a change that can be run
 * again. A save made on its own passes from Store through Transact to Group, which opens the
 * store's transaction; the change is then recorded and run, and only there does Store write. If
 * the transaction fails, the recorded changes wait in gPending and run first in the next Group on
 * the same store. That state sits in plain variables without a lock, so calls must not overlap
 * between threads.
 */
#include "core/save_mng.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/storage/prefs_store.h"

namespace {

PrefsStore& Prefs() {
    return PrefsStore::Current();
}

template <class N>
std::string ToText(N value) {
    // 32 characters hold the longest int32_t, "-2147483648" with 11, and any shortest float.
    // to_chars writes no terminator, so the string is built from the range.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

// A stored text as a log line shows it: quoted, and cut short since damage can be long.
std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 80;
    return "\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
}

// Changes not stored yet, oldest first, and the store they were made on.
std::vector<SaveMng::Change> gPending;
// Only compared with the current store, never dereferenced.
PrefsStore* gPendingStore = nullptr;
// The changes of the transaction being run, when one is.
std::vector<SaveMng::Change>* gOpen = nullptr;
// Above zero while a change runs. Transact and Store then act at once instead of recording, so a
// change that saves several values is replayed as one.
int gInChange = 0;

void RunChange(const SaveMng::Change& change) {
    ++gInChange;
    change();
    --gInChange;
}

}  // namespace

bool SaveMng::Transact(Change change) {
    if (gInChange > 0) {
        change();
        return true;
    }
    if (gOpen) {
        gOpen->push_back(change);
        // The reference from back() stays valid during the run: a nested Transact sees gInChange
        // above zero and adds nothing to the vector.
        RunChange(gOpen->back());
        return true;
    }
    // Group sets gOpen before it calls the lambda, so this second Transact takes the recording
    // branch above.
    return Group([&] { Transact(std::move(change)); });
}

bool SaveMng::Group(const std::function<void()>& saves) {
    if (gOpen || gInChange > 0) {
        saves();
        return true;
    }
    PrefsStore& store = Prefs();
    std::vector<Change> changes;
    if (gPendingStore == &store) changes.swap(gPending);
    // After the swap this is already empty; otherwise it drops changes made on a different store,
    // which must not be replayed on this one.
    gPending.clear();
    size_t retried = changes.size();
    bool stored = store.Transaction([&] {
        // gOpen is still null here, and RunChange makes nested saves write directly, so the vector
        // does not grow while it is iterated.
        for (const Change& c : changes) RunChange(c);
        gOpen = &changes;
        saves();
        gOpen = nullptr;
        return true;
    });
    if (stored) {
        if (retried > 0)
            Debug::Log("SaveMng: stored " + std::to_string(retried) + " earlier saves that had failed");
        return true;
    }
    Debug::LogWarning("SaveMng: saving failed; " + std::to_string(changes.size()) +
                      " changes will be tried again at the next save");
    // Earlier failures come first and this group's changes after them, so the next replay keeps
    // the order. This is done before the callback, which can therefore already read
    // PendingChanges.
    gPending = std::move(changes);
    gPendingStore = &store;
    if (SaveFailedCallBack) SaveFailedCallBack();
    return false;
}

void SaveMng::ReadTogether(const std::function<void()>& reads) {
    bool read = false;
    Prefs().Transaction([&] {
        reads();
        read = true;
        return true;
    });
    // The flag, not the transaction's result, decides: once the reads have run they are not
    // repeated.
    if (read) return;
    // A store too busy to start one still answers each read on its own.
    Debug::LogWarning("SaveMng: values read outside a transaction");
    reads();
}

size_t SaveMng::PendingChanges() {
    return gPendingStore == &Prefs() ? gPending.size() : 0;
}

std::function<void()> SaveMng::SaveFailedCallBack;

bool SaveMng::FlushPending() {
    size_t waiting = PendingChanges();
    if (waiting == 0) return true;
    // An empty group adds no change of its own, so its transaction only replays the waiting ones.
    if (Group([] {})) return true;
    Debug::LogError("SaveMng: " + std::to_string(waiting) +
                    " changes could not be stored before the game ended; they are lost");
    return false;
}

void SaveMng::Store(std::string_view key, std::string_view text) {
    if (gInChange > 0) {
        Prefs().SetString(EncryptKey(key), EncryptValue(text));
        return;
    }
    // The key and text are copied because the views may be gone when the change is replayed. On
    // every run gInChange is above zero, so the call inside takes the writing branch.
    Transact([key = std::string(key), text = std::string(text)] { Store(key, text); });
}

bool SaveMng::HasKey(std::string_view key) {
    return Prefs().HasKey(EncryptKey(key));
}

std::string SaveMng::LoadAndDecryptValue(std::string_view key) {
    return DecryptValue(Prefs().GetString(EncryptKey(key), ""));
}

void SaveMng::DeleteAll() {
    // Inside a Group gPending is already empty, its changes having been replayed. The deletion is
    // recorded after them and keeps its place in a retry.
    if (!gOpen && gInChange == 0) gPending.clear();
    Transact([] { Prefs().DeleteAll(); });
}

void SaveMng::Save(std::string_view key, int32_t value) {
    Store(key, ToText(value));
}
void SaveMng::Save(std::string_view key, uint32_t value) {
    Store(key, ToText(value));
}
// Shortest text that reads back to the same float, in the C locale whatever
// the user's: 0.5 is "0.5", 1 is "1".
void SaveMng::Save(std::string_view key, float value) {
    Store(key, ToText(value));
}
void SaveMng::Save(std::string_view key, std::string_view value) {
    Store(key, value);
}
void SaveMng::Save(std::string_view key, bool value) {
    Store(key, value ? "True" : "");
}

std::string_view SaveMng::Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    size_t b = text.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    // For " 42\n" b is 1 and the last kept index is 2, which gives a length of 2.
    return text.substr(b, text.find_last_not_of(kSpace) - b + 1);
}

bool SaveMng::ParseInteger(std::string_view text, int64_t& out) {
    std::string_view t = Trim(text);
    // from_chars accepts no leading plus, so one is removed: "+42" gives 42. "+-5" keeps its plus
    // and fails, as does a lone "+".
    if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // The end check refuses trailing text. "12x" returns false although `out` then holds 12, so
    // callers must test the result first.
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

void SaveMng::LogUnparsable(std::string_view key, std::string_view kind, std::string_view detail) {
    Debug::LogWarning("SaveMng: stored value of " + std::string(key) + " is not a valid " +
                      std::string(kind) + " (" + std::string(detail) + "); using the default");
}

int32_t SaveMng::Load(std::string_view key, int32_t defaultValue) {
    std::string text = LoadAndDecryptValue(key);
    if (text.empty()) return defaultValue;
    int64_t n = 0;
    // Parsing in 64 bits lets 2147483648 be read and then refused by the range test, instead of
    // being cut to 32 bits.
    if (ParseInteger(text, n) && n >= std::numeric_limits<int32_t>::min() &&
        n <= std::numeric_limits<int32_t>::max())
        return int32_t(n);
    LogUnparsable(key, "32-bit integer", Quoted(text));
    return defaultValue;
}

uint32_t SaveMng::Load(std::string_view key, uint32_t defaultValue) {
    std::string text = LoadAndDecryptValue(key);
    if (text.empty()) return defaultValue;
    int64_t n = 0;
    // "-1" parses but is refused here; a bare cast would turn it into 4294967295.
    if (ParseInteger(text, n) && n >= 0 && n <= std::numeric_limits<uint32_t>::max()) return uint32_t(n);
    LogUnparsable(key, "32-bit unsigned integer", Quoted(text));
    return defaultValue;
}

float SaveMng::Load(std::string_view key, float defaultValue) {
    std::string text = LoadAndDecryptValue(key);
    if (text.empty()) return defaultValue;
    std::string_view t = Trim(text);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    float v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Volumes and the like: a NaN or infinity in the store is damage, not a value.
    if (!t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(v)) return v;
    LogUnparsable(key, "number", Quoted(text));
    return defaultValue;
}

std::string SaveMng::Load(std::string_view key, std::string_view defaultValue) {
    std::string text = LoadAndDecryptValue(key);
    return text.empty() ? std::string(defaultValue) : text;
}

bool SaveMng::Load(std::string_view key, bool defaultValue) {
    std::string text = LoadAndDecryptValue(key);
    if (text.empty()) return defaultValue;
    if (text == "True") return true;
    // Any other text reads false, "true" and "False" included; only text that
    // is no boolean at all is worth a line.
    if (text != "False" && text != "true" && text != "false") LogUnparsable(key, "boolean", Quoted(text));
    return false;
}
