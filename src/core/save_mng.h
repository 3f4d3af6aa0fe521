#pragma once
// Typed access to the preferences store. Every value is stored as text:
// numbers as decimal text, booleans as "True" or the empty text, enumerations
// by name, records and maps as Base64 of their MS-NRBF stream (SaveCodec).
//
// Reading never fails the caller: an absent key gives the default, and so
// does a stored text that does not parse, with one log line naming the key.

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/save_codec.h"
#include "platform/scene/log.h"

// An enumeration with a declared-name form: ToString(T), and TryParse(text, T&)
// of a declared name or a declared value's decimal number.
template <class T>
concept NamedEnum = std::is_enum_v<T> && requires(T v, std::string_view text, T& out) {
    { ToString(v) } -> std::convertible_to<std::string_view>;
    { TryParse(text, out) } -> std::same_as<bool>;
};

// A value the record codec can store.
template <class T>
concept Storable = requires(const T& v, std::string_view text, T& out, std::string* why) {
    { SaveCodec::Serialize(v) } -> std::convertible_to<std::string>;
    { SaveCodec::Deserialize(text, out, why) } -> std::same_as<bool>;
};

class SaveMng {
public:
    SaveMng() = delete;

    // A change to the store that reads what is stored and writes on it. It
    // captures values only (no references, no `this`): one that could not be
    // stored is kept and run again at the next save.
    using Change = std::function<void()>;

    // Runs `change` as one transaction: what it reads is what is stored now,
    // whatever another copy of the game wrote since this one loaded, and its
    // writes land together or not at all. Changes that failed before (a full
    // disk, say) run first, in their order, on the values stored by then;
    // when this transaction fails too, they all wait for the next save.
    // Every plain Save is such a change of its own. Returns whether it was
    // stored.
    static bool Transact(Change change);
    // Runs `saves` (Saves and Transacts) as one transaction: all of them are
    // stored or none. Inside another Group or a Change it simply joins.
    static bool Group(const std::function<void()>& saves);
    // Runs `reads` in one transaction of the store, so that values another
    // copy writes together are read together. It writes nothing, so it
    // neither runs nor waits for the changes that failed before.
    static void ReadTogether(const std::function<void()>& reads);
    // Changes waiting for the next save.
    static size_t PendingChanges();
    // Stores the changes still waiting, at shutdown; true when none is left.
    static bool FlushPending();
    // Run after a save that could not be stored (a full disk), on the main loop.
    static std::function<void()> SaveFailedCallBack;

    static void Save(std::string_view key, int32_t value);
    static void Save(std::string_view key, uint32_t value);
    static void Save(std::string_view key, float value);
    static void Save(std::string_view key, std::string_view value);
    // Without it a string literal would choose the bool overload.
    static void Save(std::string_view key, const char* value) { Save(key, std::string_view(value)); }
    static void Save(std::string_view key, bool value);

    static int32_t Load(std::string_view key, int32_t defaultValue);
    // The whole 32-bit range, from plain decimal text.
    static uint32_t Load(std::string_view key, uint32_t defaultValue);
    static float Load(std::string_view key, float defaultValue);
    static std::string Load(std::string_view key, std::string_view defaultValue);
    static std::string Load(std::string_view key, const char* defaultValue) {
        return Load(key, std::string_view(defaultValue));
    }
    static bool Load(std::string_view key, bool defaultValue);

    template <Storable T>
    static void SaveClass(std::string_view key, const T& value) {
        std::string text = Serialize(value);
        Debug::Log("serializedValue: " + text);
        Store(key, text);
    }
    template <Storable T>
    static void SaveDict(std::string_view key, const T& map) {
        Store(key, Serialize(map));
    }
    template <Storable T>
    static void SaveList(std::string_view key, const T& list) {
        Store(key, Serialize(list));
    }
    template <Storable T>
    static void SaveStruct(std::string_view key, const T& value) {
        Store(key, Serialize(value));
    }

    // Absent key: a default-constructed T, so the record's own defaults apply.
    template <Storable T>
    static T LoadClass(std::string_view key) {
        if (!HasKey(key)) return T{};
        std::string text = LoadAndDecryptValue(key);
        Debug::Log("LoadClass: " + text);
        return DecodeOrDefault<T>(key, text);
    }
    template <Storable T>
    static T LoadDict(std::string_view key) {
        return LoadObject<T>(key);
    }
    template <Storable T>
    static T LoadList(std::string_view key) {
        return LoadObject<T>(key);
    }
    template <Storable T>
    static T LoadStruct(std::string_view key) {
        return LoadObject<T>(key);
    }

    template <NamedEnum T>
    static void SaveEnum(std::string_view key, T value) {
        Store(key, ToString(value));
    }
    template <NamedEnum T>
    static T LoadEnum(std::string_view key, T defaultValue) {
        std::string text = LoadAndDecryptValue(key);
        if (text.empty()) return defaultValue;
        T out{};
        if (TryParse(Trim(text), out)) return out;
        Debug::LogWarning("Failed to parse Enum value for key " + std::string(key) + ": Requested value '" +
                          text + "' was not found.");
        return defaultValue;
    }

    template <Storable T>
    static std::string Serialize(const T& obj) {
        return SaveCodec::Serialize(obj);
    }
    // A text that does not decode gives T{} and one line saying why.
    template <Storable T>
    static T Deserialize(std::string_view text) {
        T out{};
        std::string why;
        if (SaveCodec::Deserialize(text, out, &why)) return out;
        Debug::LogWarning("SaveMng: Deserialize failed (" + why + "); using the default");
        return T{};
    }

    // The stored text of `key`; empty when absent.
    static std::string LoadAndDecryptValue(std::string_view key);
    static std::string EncryptKey(std::string_view key) { return std::string(key); }
    static std::string EncryptValue(std::string_view value) { return std::string(value); }
    static std::string DecryptValue(std::string_view value) { return std::string(value); }

    static bool HasKey(std::string_view key);
    // Changes still waiting are dropped: they were made on what is now gone.
    static void DeleteAll();

private:
    static void Store(std::string_view key, std::string_view text);
    static std::string_view Trim(std::string_view text);
    static bool ParseInteger(std::string_view text, int64_t& out);
    // The one line for a stored value that does not parse; `detail` is the
    // quoted text or, for a record, the reason it does not decode.
    static void LogUnparsable(std::string_view key, std::string_view kind, std::string_view detail);

    template <Storable T>
    static T DecodeOrDefault(std::string_view key, std::string_view text) {
        T out{};
        std::string why;
        if (SaveCodec::Deserialize(text, out, &why)) return out;
        LogUnparsable(key, "record", why);
        return T{};
    }
    template <Storable T>
    static T LoadObject(std::string_view key) {
        if (!HasKey(key)) return T{};
        return DecodeOrDefault<T>(key, LoadAndDecryptValue(key));
    }
};
