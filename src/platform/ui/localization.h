#pragma once
// Localisation: string tables by key per locale, the selected locale, and
// bindings that keep labels and fonts in step with it.
//
// Tables are data files `assets/locale/<code>.json`: {"<table>": {"<key>": "<text>"}}.
// A key missing in the selected locale falls back to English, then to the
// key itself (with one log line per missing key), so a gap never blanks a label.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

class Localization {
public:
    static constexpr std::string_view DEFAULT_TABLE = "StringTable";
    static constexpr std::string_view FALLBACK_LOCALE = "en";

    // Selects a locale and updates every binding at once (also the default
    // font choice of labels). Unknown codes still select; their texts fall back.
    static void SetLocale(std::string_view code);
    static const std::string& locale();

    static std::string GetString(std::string_view table, std::string_view key);
    // The same lookup in a given locale instead of the selected one.
    static std::string GetStringIn(std::string_view code, std::string_view table, std::string_view key);
    // True when the locale itself (no fallback) has the key.
    static bool Has(std::string_view code, std::string_view table, std::string_view key);

    // Replaces the loaded tables of a locale (tests, tools). Malformed JSON: logged, locale left empty.
    static void LoadFromJson(std::string_view code, std::string_view json);
    // Forgets every loaded table (they load again from assets on use).
    static void Reset();

    using ListenerId = uint64_t;
    static ListenerId AddLocaleListener(std::function<void()> fn);
    static void RemoveLocaleListener(ListenerId id);
};

// Binds the Text on the same object to a table entry. The label shows the
// entry's text in the selected locale and follows every change of key or locale.
class LocalizeStringEvent : public Component {
public:
    std::string table{Localization::DEFAULT_TABLE};
    // Empty: follow the selected locale. Else always this locale's text (a
    // language's own name, "LanguageName", on its button in the language list).
    std::string fixedLocale;

    const std::string& key() const { return _key; }
    void SetEntry(std::string_view key);
    void SetTable(std::string_view table);
    void RefreshString();

    void OnCreate() override;
    void OnDestroy() override;

private:
    std::string _key;
    Localization::ListenerId _listener = 0;
};

// Picks the label's font for the locale's script: the selected locale, or a
// fixed one (a language's own name shown in its own script).
class LocalizedFontEvent : public Component {
public:
    std::string fixedLocale;  // empty: follow the selected locale
    // Raised with the font choice (a locale code) after it is applied to the
    // label, on creation and on every change of the locale.
    UiEvent<const std::string&> FontChangedEvent;

    void OnCreate() override;
    void OnDestroy() override;
    void Apply();

private:
    Localization::ListenerId _listener = 0;
};
