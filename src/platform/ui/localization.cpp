/*
 * Looks up display texts by locale, table and key, and tells listeners when the result may have
 * changed. The lookups share one LocaleState, which reads a locale's tables from disk the first
 * time it is asked for them and then keeps them. SetLocale and LoadFromJson end in Notify, which
 * runs the callbacks the two bindings registered in OnCreate; those write the text or font code
 * into the label beside them.
 */
#include "platform/ui/localization.h"
#include "platform/scene/assets.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/scene/log.h"

namespace {
using TableSet = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

struct LocaleState {
    std::string locale{Localization::FALLBACK_LOCALE};
    std::unordered_map<std::string, TableSet> locales;  // by code, loaded on first use
    std::map<Localization::ListenerId, std::function<void()>> listeners;
    Localization::ListenerId nextListener = 1;
    // Holds table and key without the locale, so a gap is logged once whichever locale asked,
    // until Reset.
    std::set<std::string> reportedMissing;
};

LocaleState& State() {
    static LocaleState s;
    return s;
}

TableSet Parse(std::string_view code, std::string_view json) {
    TableSet out;
    // The last argument turns exceptions off: bad input gives a discarded value, which the next
    // test catches.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Debug::LogError("locale " + std::string(code) + ": not a JSON object of tables; its texts fall back");
        return out;
    }
    for (auto& [tableName, table] : doc.items()) {
        // A table or entry of the wrong type is skipped alone; the rest of the locale still loads.
        if (!table.is_object()) continue;
        auto& entries = out[tableName];
        for (auto& [key, text] : table.items())
            if (text.is_string()) entries[key] = text.get<std::string>();
    }
    return out;
}

const TableSet& Tables(const std::string& code) {
    LocaleState& s = State();
    auto it = s.locales.find(code);
    if (it != s.locales.end()) return it->second;
    std::filesystem::path path = std::filesystem::path(Assets::Dir()) / "locale" / (code + ".json");
    std::ifstream in(path, std::ios::binary);
    TableSet tables;
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        tables = Parse(code, ss.str());
    } else {
        Debug::LogWarning("locale " + code + ": no table file; its texts fall back to English");
    }
    // An empty set is stored too, so a missing or malformed file is read and logged once, not on
    // each lookup. Adding other locales does not move the elements of an unordered_map, so the
    // returned reference holds until this locale is replaced or Reset runs.
    return s.locales.emplace(code, std::move(tables)).first->second;
}

// The result points into the cached tables; callers copy it before anything can reload them.
const std::string* Lookup(const std::string& code, std::string_view table, std::string_view key) {
    const TableSet& tables = Tables(code);
    auto t = tables.find(std::string(table));
    if (t == tables.end()) return nullptr;
    auto e = t->second.find(std::string(key));
    return e == t->second.end() ? nullptr : &e->second;
}

void Notify() {
    // A listener may add or remove bindings (labels built or destroyed in response).
    auto listeners = State().listeners;
    // The id is checked against the live map because an earlier callback may have removed this
    // one, along with the object it captured. Listeners added during the round are not called in
    // it; the bindings here refresh themselves in OnCreate.
    for (auto& [id, fn] : listeners)
        if (State().listeners.count(id)) fn();
}
}  // namespace

void Localization::SetLocale(std::string_view code) {
    State().locale = std::string(code);
    // Must come before Notify, so that listeners see the new text locale and the new default font
    // together.
    Text::SetDefaultLocale(State().locale);
    Notify();
}

const std::string& Localization::locale() {
    return State().locale;
}

std::string Localization::GetString(std::string_view table, std::string_view key) {
    return GetStringIn(State().locale, table, key);
}

std::string Localization::GetStringIn(std::string_view code, std::string_view table, std::string_view key) {
    LocaleState& s = State();
    if (const std::string* text = Lookup(std::string(code), table, key)) return *text;
    if (const std::string* text = Lookup(std::string(FALLBACK_LOCALE), table, key)) return *text;
    std::string id = std::string(table) + "/" + std::string(key);
    if (s.reportedMissing.insert(id).second) Debug::LogWarning("no localised text for " + id);
    return std::string(key);
}

bool Localization::Has(std::string_view code, std::string_view table, std::string_view key) {
    return Lookup(std::string(code), table, key) != nullptr;
}

void Localization::LoadFromJson(std::string_view code, std::string_view json) {
    // Replaces the locale's tables as a whole; nothing is merged with what was loaded before.
    State().locales[std::string(code)] = Parse(code, json);
    Notify();
}

void Localization::Reset() {
    // Listeners and the selected locale stay, and nobody is notified: labels keep their text until
    // their next refresh.
    State().locales.clear();
    State().reportedMissing.clear();
}

Localization::ListenerId Localization::AddLocaleListener(std::function<void()> fn) {
    // Ids count up from 1 and are not reused, so a binding's initial 0 matches no listener.
    ListenerId id = State().nextListener++;
    State().listeners.emplace(id, std::move(fn));
    return id;
}

void Localization::RemoveLocaleListener(ListenerId id) {
    State().listeners.erase(id);
}

// ---------------------------------------------------------------- bindings

void LocalizeStringEvent::SetEntry(std::string_view key) {
    _key = std::string(key);
    RefreshString();
}

void LocalizeStringEvent::SetTable(std::string_view t) {
    table = std::string(t);
    RefreshString();
}

void LocalizeStringEvent::RefreshString() {
    // Without a key the label keeps the text it already has.
    if (_key.empty()) return;
    if (Text* label = GetComponent<Text>())
        label->text = fixedLocale.empty() ? Localization::GetString(table, _key)
                                          : Localization::GetStringIn(fixedLocale, table, _key);
}

void LocalizeStringEvent::OnCreate() {
    // The callback captures this, so OnDestroy has to remove it before the component goes away.
    _listener = Localization::AddLocaleListener([this] { RefreshString(); });
    RefreshString();
}

void LocalizeStringEvent::OnDestroy() {
    Localization::RemoveLocaleListener(_listener);
}

void LocalizedFontEvent::Apply() {
    std::string font = fixedLocale.empty() ? Localization::locale() : fixedLocale;
    if (Text* label = GetComponent<Text>()) label->locale = font;
    FontChangedEvent.Invoke(font);
}

void LocalizedFontEvent::OnCreate() {
    _listener = Localization::AddLocaleListener([this] { Apply(); });
    Apply();
}

void LocalizedFontEvent::OnDestroy() {
    Localization::RemoveLocaleListener(_listener);
}
