/*
 * Turns the game's saved records into Base64 text holding a .NET BinaryFormatter stream, and back.
 * For writing, a Builder collects class nodes in a graph, which Finish serialises and encodes. For
 * reading, Decode undoes the Base64, parses the graph and hands a Decoder to a lambda that checks
 * names, shapes and value types while it fills a fresh record. Both directions share the type-name
 * helpers at the top, so a change there alters what is written and what is accepted alike. A
 * failed read leaves the caller's record untouched and can report a reason.
 */
#include "core/save_codec.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "platform/scene/log.h"
#include "platform/storage/base64.h"
#include "platform/storage/nrbf.h"

namespace SaveCodec {
namespace {

using Nrbf::ClassNode;
using Nrbf::Graph;
using Nrbf::Member;
using Nrbf::NodeId;
using Nrbf::PrimitiveType;
using Nrbf::TypeInfo;
using Nrbf::Value;

// The game's records live in this library; the C# twins of the records are
// compiled into an assembly of exactly this name.
constexpr std::string_view LIBRARY = "Orchard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// The '+' is how .NET spells a type nested in another. Decoder::Enum compares these names exactly,
// so changing one makes saves that hold the old name unreadable.
constexpr std::string_view FRUITS_TYPE = "Consts+FruitsType";
constexpr std::string_view ROTATION_TYPE = "Consts+FruitsRotationType";
constexpr std::string_view GENERIC = "System.Collections.Generic.";

std::string Qualified(std::string_view type, std::string_view library) {
    return std::string(type) + ", " + std::string(library);
}
std::string SystemType(std::string_view type) {
    return Qualified(type, Nrbf::MSCORLIB);
}

// The type names a Dictionary<K, V> puts in the stream, from its arguments'
// assembly-qualified names.
struct DictionaryNames {
    // The arguments must already be assembly-qualified, because each goes between its own brackets
    // unchanged: Dictionary`2[[key],[value]]. The comparer depends on the key type alone, hence
    // its `1 and single argument.
    std::string dictionary, pair, comparer;
    DictionaryNames(const std::string& key, const std::string& value, std::string_view comparerClass)
        : dictionary(std::string(GENERIC) + "Dictionary`2[[" + key + "],[" + value + "]]"),
          pair(std::string(GENERIC) + "KeyValuePair`2[[" + key + "],[" + value + "]]"),
          comparer(std::string(GENERIC) + std::string(comparerClass) + "`1[[" + key + "]]") {}
};

// Comparers that framework versions put in a dictionary's stream for the same
// key type. .NET Framework (and Mono) write EnumEqualityComparer for enum keys
// and GenericEqualityComparer for int keys; older frameworks wrote
// ObjectEqualityComparer for enums.
constexpr std::string_view ENUM_COMPARERS[] = {"EnumEqualityComparer", "GenericEqualityComparer",
                                               "ObjectEqualityComparer"};
// The first name of each list is the one Serialize writes; the rest are only accepted on reading.
// Reordering a list therefore changes the output.
constexpr std::string_view INT_COMPARERS[] = {"GenericEqualityComparer", "ObjectEqualityComparer"};

// Built on the first call and kept for the run, so the returned reference stays valid and the name
// is not put together again for each save.
const std::string& FruitsKeyType() {
    static const std::string name = Qualified(FRUITS_TYPE, LIBRARY);
    return name;
}
const std::string& BoolType() {
    static const std::string name = SystemType("System.Boolean");
    return name;
}
const std::string& IntType() {
    static const std::string name = SystemType("System.Int32");
    return name;
}
// ValueTuple`2 of a DateTime and a UInt32, without and with its library.
const std::string& ScoreTupleName() {
    // The bare name goes into the tuple's own ClassNode, whose library stays empty; the form with
    // the library is needed where the tuple is a type argument inside the dictionary's name.
    static const std::string name =
        "System.ValueTuple`2[[" + SystemType("System.DateTime") + "],[" + SystemType("System.UInt32") + "]]";
    return name;
}
const std::string& ScoreTupleType() {
    static const std::string name = SystemType(ScoreTupleName());
    return name;
}

// Dictionary's bucket count after `count` adds to a new one: 3, then the
// least table prime of at least twice the size whenever it fills up.
int32_t HashSize(size_t count) {
    static constexpr int64_t PRIMES[] = {
        3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
        107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
        919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
        7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
        52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
        389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
        2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    // Right for odd numbers only, since it never tries 2 as a divisor; getPrime passes it nothing
    // else.
    auto isPrime = [](int64_t n) {
        for (int64_t d = 3; d * d <= n; d += 2)
            if (n % d == 0) return false;
        return true;
    };
    // Takes the first table entry that is large enough. Past the table's end it searches odd
    // numbers upwards from min | 1, skipping a prime p when p - 1 is a multiple of 101.
    auto getPrime = [&](int64_t min) {
        for (int64_t p : PRIMES)
            if (p >= min) return p;
        for (int64_t i = min | 1; i < INT32_MAX; i += 2)
            if (isPrime(i) && (i - 1) % 101 != 0) return i;
        return int64_t(min);
    };
    // A dictionary that was never filled has no buckets. Decoder::Dictionary relies on this 0 to
    // recognise an empty one.
    if (count == 0) return 0;
    // Grows in the same steps as repeated adds would, which is not the same as the least prime
    // that fits: 11 entries go 3, 7, 17 (the least prime >= 6, then >= 14) and give 17, although
    // 11 is in the table.
    int64_t size = 3;
    while (size < int64_t(count)) size = getPrime(2 * size);
    return int32_t(size);
}

// Packs a time into 64 bits: the kind in the top two, the ticks in the 62 below. Clamping the
// ticks first keeps a negative or oversized count from spilling into the kind bits.
uint64_t RawDateTime(DateTime t) {
    int64_t ticks = std::clamp<int64_t>(t.ticks, 0, DateTime::MAX_TICKS);
    return uint64_t(ticks) | uint64_t(t.kind) << 62;
}

// The reverse of RawDateTime. The top two bits index KINDS, which has an entry for each of the
// four possible values, so the lookup stays in range. Raw kinds 2 and 3 both become Local, so the
// difference between them is not kept when the time is saved again.
DateTime FromRaw(uint64_t raw) {
    constexpr uint64_t TICKS_MASK = (uint64_t(1) << 62) - 1;
    // Kind 3 is .NET's local time in the repeated hour of a DST change.
    static constexpr DateTime::Kind KINDS[] = {DateTime::Kind::Unspecified, DateTime::Kind::Utc,
                                               DateTime::Kind::Local, DateTime::Kind::Local};
    return {int64_t(raw & TICKS_MASK), KINDS[raw >> 62]};
}

// --- Building the graphs BinaryFormatter would serialise ---

class Builder {
public:
    // Nodes refer to each other by the ids that Add returns, so a child has to be added before the
    // parent that holds its Ref is built.
    Graph graph;

    // An enum member: a nested value type with the single Int32 member value__.
    Value Enum(std::string_view type, int32_t value) {
        // Every call adds a node of its own, even for a value already used. The third field marks
        // it as a value type, and the single member value__ is exactly what Decoder::Enum asks
        // for.
        ClassNode c{std::string(type),
                    std::string(LIBRARY),
                    true,
                    {{"value__", TypeInfo::Of(PrimitiveType::Int32), Value::Int32(value)}}};
        return Value::Ref(graph.Add(std::move(c)));
    }

    // Adds the record as a class object, not a value type, and makes it the graph's root. Any
    // nested enum or dictionary must be in the graph already, as the members carry references to
    // them.
    void Root(std::string_view className, std::vector<Member> members) {
        graph.root =
            graph.Add(ClassNode{std::string(className), std::string(LIBRARY), false, std::move(members)});
    }

    // A Dictionary`2 through its ISerializable members. Version and HashSize are
    // what a dictionary built by adding these entries in order carries; a new,
    // never filled dictionary has no KeyValuePairs member.
    Value Dictionary(const DictionaryNames& names, const TypeInfo& keyType, const TypeInfo& valueType,
                     std::vector<std::pair<Value, Value>> entries) {
        // The entry count serves as Version because each add raises it by one. Framework classes
        // such as the comparer and the dictionary get an empty library here, and the reader
        // requires it to be empty.
        std::vector<Member> members = {
            {"Version", TypeInfo::Of(PrimitiveType::Int32), Value::Int32(int32_t(entries.size()))},
            {"Comparer", TypeInfo::SystemClass(names.comparer),
             Value::Ref(graph.Add(ClassNode{names.comparer, {}, false, {}}))},
            {"HashSize", TypeInfo::Of(PrimitiveType::Int32), Value::Int32(HashSize(entries.size()))},
        };
        // With no entries the member is left out altogether instead of holding an empty array;
        // HashSize is 0 in that case, so the reader does not look for it.
        if (!entries.empty()) {
            Nrbf::ArrayNode array{TypeInfo::SystemClass(names.pair), {}};
            array.items.reserve(entries.size());
            // The array keeps the order of `entries`, and reading follows the array, so a
            // dictionary's iteration order survives saving and loading.
            for (auto& [key, value] : entries)
                array.items.push_back(Value::Ref(graph.Add(
                    ClassNode{names.pair, {}, true, {{"key", keyType, key}, {"value", valueType, value}}})));
            members.push_back({"KeyValuePairs", TypeInfo::SystemClass(names.pair + "[]"),
                               Value::Ref(graph.Add(std::move(array)))});
        }
        return Value::Ref(graph.Add(ClassNode{names.dictionary, {}, false, std::move(members)}));
    }

    // Call it last: it writes whatever the graph holds, starting from the root that must have been
    // set by then.
    std::string Finish() {
        Nrbf::Written w = Nrbf::Write(graph);
        return Base64::Encode(w.buffer);
    }
};

Member TimeMember(std::string name, DateTime t) {
    return {std::move(name), TypeInfo::Of(PrimitiveType::DateTime), Value::DateTime(RawDateTime(t))};
}
Member Int32Member(std::string name, int32_t v) {
    return {std::move(name), TypeInfo::Of(PrimitiveType::Int32), Value::Int32(v)};
}

// --- Reading them back: every shape checked, nothing assumed ---

class Decoder {
public:
    // Keeps references only, so the graph and the error string must outlive the decoder. Decode
    // owns all three and declares the decoder last.
    Decoder(const Graph& g, std::string& error) : _g(g), _error(error) {}

    // Always returns false, so a check can record its reason and give up in one statement. The
    // reason replaces an earlier one.
    bool Fail(std::string what) {
        _error = std::move(what);
        return false;
    }

    // The root object: one of our records, by class name.
    const ClassNode* Root(std::string_view className, std::initializer_list<std::string_view> members) {
        // Returns null with the reason set when the root does not fit. Only the library's simple
        // name is compared, so a different assembly version is accepted, while the class name must
        // match exactly. A non-null result also guarantees that the listed members exist.
        const ClassNode* c = _g.Class(_g.root);
        if (!c || c->valueType) {
            Fail("the stream's root is not a class object");
            return nullptr;
        }
        if (c->name != className || Nrbf::SimpleLibraryName(c->library) != "Orchard") {
            Fail("the stream holds " + c->name + ", not " + std::string(className));
            return nullptr;
        }
        return HasMembers(*c, members) ? c : nullptr;
    }

    // Exactly these members, in any order (.NET matches them by name).
    bool HasMembers(const ClassNode& c, std::initializer_list<std::string_view> names) {
        // Equal counts plus every name found leaves no room for an extra member, as long as
        // `names` has no repeats. An empty list demands a class without members, as AvatarInfo
        // uses it.
        bool same = c.members.size() == names.size() &&
                    std::all_of(names.begin(), names.end(), [&](std::string_view n) { return c.Find(n); });
        return same || Fail(c.name + " does not have the expected members");
    }

    // The member must be known to exist, through Root or HasMembers, because the result of Find is
    // dereferenced unchecked. The same holds for the Time overload that takes a name.
    bool Int32(const ClassNode& c, std::string_view name, int32_t& out) {
        auto v = c.Find(name)->value.AsInt32();
        if (!v) return Fail(c.name + "." + std::string(name) + " is not an Int32");
        out = *v;
        return true;
    }

    // `what` names the value in the failure text; score dates come through here directly, since
    // their caller supplies its own wording.
    bool Time(const Value& value, const std::string& what, DateTime& out) {
        auto v = value.AsDateTime();
        if (!v) return Fail(what + " is not a DateTime");
        out = FromRaw(*v);
        return true;
    }
    bool Time(const ClassNode& c, std::string_view name, DateTime& out) {
        return Time(c.Find(name)->value, c.name + "." + std::string(name), out);
    }

    // An enum value: a class object of the enum's type holding value__.
    bool Enum(const Value& v, std::string_view type, int32_t& out) {
        // Gives the raw number without a range check: whether it is a known enumerator is for the
        // caller to decide, as SettingInfo refuses an unknown one and UnLockInfo skips it.
        const ClassNode* c = _g.Class(v);
        if (!c || c->name != type || Nrbf::SimpleLibraryName(c->library) != "Orchard" ||
            c->members.size() != 1)
            return Fail("expected a " + std::string(type) + " value");
        // The size check above makes members[0] valid. A member under another name becomes nullopt
        // and so fails like a wrong type.
        auto value = c->members[0].name == "value__" ? c->members[0].value.AsInt32() : std::nullopt;
        if (!value) return Fail("bad " + std::string(type) + " value");
        out = *value;
        return true;
    }

    using Entries = std::vector<std::pair<const Value*, const Value*>>;

    // A Dictionary`2 with these key and value types, its pairs in stored order.
    bool Dictionary(const Value& v, const std::string& key, const std::string& value,
                    std::span<const std::string_view> comparers, Entries& entries) {
        // Only the dictionary and pair names are used from here, and they do not depend on the
        // comparer, so any entry of the list would do; the list must not be empty.
        const DictionaryNames names(key, value, comparers.front());
        const ClassNode* d = _g.Class(v);
        if (!d || !d->library.empty() || !SameType(d->name, names.dictionary))
            return Fail("expected a " + names.dictionary);
        // Two shapes are valid, with and without KeyValuePairs. Which one applies is settled
        // first, so that a stray extra member is still refused in either.
        bool hasPairs = d->Find("KeyValuePairs") != nullptr;
        bool shaped = hasPairs ? HasMembers(*d, {"Version", "Comparer", "HashSize", "KeyValuePairs"})
                               : HasMembers(*d, {"Version", "Comparer", "HashSize"});
        if (!shaped) return false;
        auto version = d->Find("Version")->value.AsInt32();
        auto hashSize = d->Find("HashSize")->value.AsInt32();
        if (!version || !hashSize || *hashSize < 0) return Fail("bad dictionary Version or HashSize");

        const ClassNode* comparer = _g.Class(d->Find("Comparer")->value);
        // Builds the full comparer name for each candidate and accepts the first that matches. The
        // comparer must also have no members and no library of its own.
        bool knownComparer = comparer && comparer->members.empty() && comparer->library.empty() &&
                             std::any_of(comparers.begin(), comparers.end(), [&](std::string_view c) {
                                 return SameType(comparer->name, DictionaryNames(key, value, c).comparer);
                             });
        if (!knownComparer) return Fail("unexpected dictionary comparer");

        // Cleared before the early return, so an empty dictionary never leaves the caller with old
        // entries.
        entries.clear();
        // As in .NET: without buckets the dictionary is empty, whatever follows.
        if (*hashSize == 0) return true;
        // From here HashSize is above 0, so pairs are required: both a missing member and one that
        // is not an array end as null and fail.
        const Nrbf::ArrayNode* pairs = hasPairs ? _g.Array(d->Find("KeyValuePairs")->value) : nullptr;
        if (!pairs) return Fail("dictionary without KeyValuePairs");
        entries.reserve(pairs->items.size());
        for (const Value& item : pairs->items) {
            const ClassNode* p = _g.Class(item);
            if (!p || !p->library.empty() || !SameType(p->name, names.pair) ||
                !HasMembers(*p, {"key", "value"}))
                return Fail("bad KeyValuePair in dictionary");
            // Stores pointers into the graph instead of copies, so the entries are usable only
            // while the graph lives. The types of key and value are not checked here; each caller
            // does that.
            entries.emplace_back(&p->Find("key")->value, &p->Find("value")->value);
        }
        return true;
    }

    const Graph& graph() const { return _g; }

private:
    // Tries plain equality first and strips the versions only when that fails. This lets generic
    // names match when the assemblies quoted inside them differ in version.
    static bool SameType(std::string_view a, std::string_view b) {
        return a == b || Nrbf::WithoutVersions(a) == Nrbf::WithoutVersions(b);
    }

    const Graph& _g;
    std::string& _error;
};

// Decodes `text` into a fresh T with `map`; assigns `out` only on success,
// else gives "<what>: <reason>" in `why`.
template <class T, class Map>
bool Decode(std::string_view text, std::string_view what, T& out, std::string* why, Map map) {
    // Shared by Nrbf::Read and the decoder, so whichever step fails leaves its reason here for
    // `fail` to pass on.
    std::string error;
    auto fail = [&](std::string_view reason) {
        // A reason can quote a name out of the stream: keep it a log line's length.
        constexpr size_t kShown = 160;
        // `why` may be null when the caller wants no reason. A reason of 200 characters is cut to
        // its first 160 and ends in "..."; one of exactly 160 is kept whole.
        if (why)
            *why = std::string(what) + ": " + std::string(reason.substr(0, kShown)) +
                   (reason.size() > kShown ? "..." : "");
        return false;
    };
    auto bytes = Base64::Decode(text);
    if (!bytes) return fail("the stored text is not Base64");
    Graph g;
    if (!Nrbf::Read(*bytes, g, error)) return fail(error);
    // Filled in place of `out`, since `map` can fail after setting some fields. It starts with T's
    // defaults, which a map has to clear where they could mix with stored data.
    T value{};
    Decoder d(g, error);
    if (!map(d, value)) return fail(error);
    out = std::move(value);
    return true;
}

}  // namespace

std::string Serialize(const SettingInfo& v) {
    Builder b;
    // The enum node goes in before Root, whose member refers to it. The member's declared type
    // names the same class and library as that node.
    Value rotation = b.Enum(ROTATION_TYPE, static_cast<int32_t>(v.fruitsRotation));
    b.Root("SettingInfo",
           {{"fruitsRotation", TypeInfo::Class(std::string(ROTATION_TYPE), std::string(LIBRARY)), rotation}});
    return b.Finish();
}

std::string Serialize(const AdsInfo& v) {
    Builder b;
    // The strings here must equal those in the matching Deserialize, since reading refuses a
    // missing, extra or renamed member. The C++ field names themselves play no part.
    b.Root("CommonDataMng+AdsInfo", {TimeMember("lastInterstitialTime", v.lastInterstitialTime),
                                     TimeMember("lastBannerTime", v.lastBannerTime),
                                     TimeMember("lastAppOpendTime", v.lastAppOpendTime)});
    return b.Finish();
}

std::string Serialize(const ChangeFruitsNumInfo& v) {
    Builder b;
    b.Root("CommonDataMng+ChangeFruitsNumInfo", {Int32Member("restPlayNum", v.restPlayNum)});
    return b.Finish();
}

std::string Serialize(const UnLockInfo& v) {
    Builder b;
    const DictionaryNames names(FruitsKeyType(), BoolType(), ENUM_COMPARERS[0]);
    std::vector<std::pair<Value, Value>> entries;
    // Entries come in the dictionary's iteration order, and each key gets an enum node of its own.
    // The default dictionary's 11 fruits give Version 11 and HashSize 17.
    for (const auto& [fruit, unlocked] : v.dinosaurUnlockDic.Entries())
        entries.emplace_back(b.Enum(FRUITS_TYPE, static_cast<int32_t>(fruit)), Value::Bool(unlocked));
    Value dictionary = b.Dictionary(names, TypeInfo::Class(std::string(FRUITS_TYPE), std::string(LIBRARY)),
                                    TypeInfo::Of(PrimitiveType::Boolean), std::move(entries));
    b.Root("CommonDataMng+UnLockInfo",
           {TimeMember("lastLoginDate", v.lastLoginDate),
            Int32Member("continuousLoginCnt", v.continuousLoginCnt),
            Int32Member("challengeCnt", v.challengeCnt),
            {"dinosaurUnlockDic", TypeInfo::SystemClass(names.dictionary), dictionary}});
    return b.Finish();
}

std::string Serialize(const AvatarInfo&) {
    Builder b;
    // A record without fields is still written as a class object, so reading can tell by its name
    // that the text belongs to this type.
    b.Root("CommonDataMng+AvatarInfo", {});
    return b.Finish();
}

std::string Serialize(const ArcadeModeRecord& v) {
    Builder b;
    b.Root("CommonDataMng+ArcadeModeRecord", {Int32Member("level", v.level)});
    return b.Finish();
}

std::string Serialize(const ScoreRecordDic& v) {
    Builder b;
    const DictionaryNames names(IntType(), ScoreTupleType(), INT_COMPARERS[0]);
    std::vector<std::pair<Value, Value>> entries;
    entries.reserve(v.size());
    for (const auto& [key, record] : v.Entries()) {
        // Each record becomes a value-type node with the fields Item1 and Item2, the names .NET
        // gives a ValueTuple's parts. The score is written as UInt32, and reading requires that
        // type.
        ClassNode tuple{ScoreTupleName(),
                        {},
                        true,
                        {TimeMember("Item1", record.first),
                         {"Item2", TypeInfo::Of(PrimitiveType::UInt32), Value::UInt32(record.second)}}};
        entries.emplace_back(Value::Int32(key), Value::Ref(b.graph.Add(std::move(tuple))));
    }
    Value dictionary = b.Dictionary(names, TypeInfo::Of(PrimitiveType::Int32),
                                    TypeInfo::SystemClass(ScoreTupleName()), std::move(entries));
    // The dictionary itself is the root, with no record class around it, so Root is not called
    // here.
    b.graph.root = dictionary.node;
    return b.Finish();
}

bool Deserialize(std::string_view text, SettingInfo& out, std::string* why) {
    return Decode(text, "SettingInfo", out, why, [](Decoder& d, SettingInfo& v) {
        const ClassNode* c = d.Root("SettingInfo", {"fruitsRotation"});
        int32_t rotation = 0;
        if (!c || !d.Enum(c->Find("fruitsRotation")->value, ROTATION_TYPE, rotation)) return false;
        // A number outside the enum fails the whole record, as the rotation is all it holds; with
        // 2 the caller keeps its previous setting and gets the reason.
        if (rotation != 0 && rotation != 1)
            return d.Fail("fruitsRotation " + std::to_string(rotation) + " is not a FruitsRotationType");
        v.fruitsRotation = static_cast<Consts::FruitsRotationType>(rotation);
        return true;
    });
}

bool Deserialize(std::string_view text, AdsInfo& out, std::string* why) {
    return Decode(text, "AdsInfo", out, why, [](Decoder& d, AdsInfo& v) {
        const ClassNode* c =
            d.Root("CommonDataMng+AdsInfo", {"lastInterstitialTime", "lastBannerTime", "lastAppOpendTime"});
        // Stops at the first member that is not a DateTime, so the reason names that one. Times
        // already set are discarded along with the fresh record.
        return c && d.Time(*c, "lastInterstitialTime", v.lastInterstitialTime) &&
               d.Time(*c, "lastBannerTime", v.lastBannerTime) &&
               d.Time(*c, "lastAppOpendTime", v.lastAppOpendTime);
    });
}

bool Deserialize(std::string_view text, ChangeFruitsNumInfo& out, std::string* why) {
    return Decode(text, "ChangeFruitsNumInfo", out, why, [](Decoder& d, ChangeFruitsNumInfo& v) {
        const ClassNode* c = d.Root("CommonDataMng+ChangeFruitsNumInfo", {"restPlayNum"});
        return c && d.Int32(*c, "restPlayNum", v.restPlayNum);
    });
}

bool Deserialize(std::string_view text, UnLockInfo& out, std::string* why) {
    return Decode(text, "UnLockInfo", out, why, [](Decoder& d, UnLockInfo& v) {
        const ClassNode* c = d.Root("CommonDataMng+UnLockInfo", {"lastLoginDate", "continuousLoginCnt",
                                                                 "challengeCnt", "dinosaurUnlockDic"});
        Decoder::Entries entries;
        if (!c || !d.Time(*c, "lastLoginDate", v.lastLoginDate) ||
            !d.Int32(*c, "continuousLoginCnt", v.continuousLoginCnt) ||
            !d.Int32(*c, "challengeCnt", v.challengeCnt) ||
            !d.Dictionary(c->Find("dinosaurUnlockDic")->value, FruitsKeyType(), BoolType(), ENUM_COMPARERS,
                          entries))
            return false;
        // A new UnLockInfo starts with all 11 default fruits. Left in place, they would make the
        // first stored fruit look like a repeat and fail the load. It also means that a fruit
        // absent from the save stays absent instead of getting its default.
        v.dinosaurUnlockDic.Clear();
        for (const auto& [key, value] : entries) {
            int32_t fruit = 0;
            auto unlocked = value->AsBool();
            if (!d.Enum(*key, FRUITS_TYPE, fruit)) return false;
            // A wrong value type fails the record even when its fruit is unknown, because this
            // check comes before the range check.
            if (!unlocked) return d.Fail("dinosaurUnlockDic value is not a Boolean");
            // A kind this build does not know (a newer game's, or damage) is
            // dropped alone: the other avatars' states are still good.
            if (fruit < 0 || fruit >= Consts::FRUITS_TYPE_COUNT) {
                // The skipped entry is not kept anywhere, so the next save of this record no
                // longer contains it.
                Debug::LogWarning("UnLockInfo: ignored unknown FruitsType " + std::to_string(fruit));
                continue;
            }
            auto type = static_cast<Consts::FruitsType>(fruit);
            // .NET refuses a dictionary with a repeated key; so do we.
            if (v.dinosaurUnlockDic.Contains(type))
                return d.Fail("dinosaurUnlockDic holds " + std::string(ToString(type)) + " twice");
            // Insertion into the cleared dictionary follows stored order, so Entries() gives the
            // same order as before the save.
            v.dinosaurUnlockDic.Set(type, *unlocked);
        }
        return true;
    });
}

bool Deserialize(std::string_view text, AvatarInfo& out, std::string* why) {
    // With no fields to read, success means only that the root is this class and has no members.
    return Decode(text, "AvatarInfo", out, why,
                  [](Decoder& d, AvatarInfo&) { return d.Root("CommonDataMng+AvatarInfo", {}) != nullptr; });
}

bool Deserialize(std::string_view text, ArcadeModeRecord& out, std::string* why) {
    return Decode(text, "ArcadeModeRecord", out, why, [](Decoder& d, ArcadeModeRecord& v) {
        const ClassNode* c = d.Root("CommonDataMng+ArcadeModeRecord", {"level"});
        return c && d.Int32(*c, "level", v.level);
    });
}

bool Deserialize(std::string_view text, ScoreRecordDic& out, std::string* why) {
    return Decode(text, "ScoreRecordDic", out, why, [](Decoder& d, ScoreRecordDic& v) {
        Decoder::Entries entries;
        const Graph& g = d.graph();
        // Decoder::Root cannot be used: it expects a class from the game's own library, and this
        // root is a framework dictionary. The check for null comes first because the second test
        // dereferences the result.
        if (!g.Class(g.root) || g.Class(g.root)->valueType)
            return d.Fail("the stream's root is not a dictionary");
        if (!d.Dictionary(Value::Ref(g.root), IntType(), ScoreTupleType(), INT_COMPARERS, entries))
            return false;
        const std::string& tupleName = ScoreTupleName();
        // Worked out once before the loop, since every entry is compared against the same name.
        const std::string looseTupleName = Nrbf::WithoutVersions(tupleName);
        for (const auto& [key, value] : entries) {
            auto k = key->AsInt32();
            const ClassNode* t = g.Class(*value);
            if (!k) return d.Fail("score key is not an Int32");
            // The exact name is tried first, so the version-free comparison runs only for tuples
            // written with other assembly versions. HasMembers comes last and makes the Find calls
            // below valid.
            if (!t || !t->library.empty() ||
                (t->name != tupleName && Nrbf::WithoutVersions(t->name) != looseTupleName) ||
                !d.HasMembers(*t, {"Item1", "Item2"}))
                return d.Fail("score entry is not a ValueTuple of DateTime and UInt32");
            ScoreRecord record;
            auto score = t->Find("Item2")->value.AsUInt32();
            if (!d.Time(t->Find("Item1")->value, "score date", record.first)) return false;
            if (!score) return d.Fail("score is not a UInt32");
            record.second = *score;
            // Set would silently replace the earlier score, so a repeated key has to be caught
            // before it. Unlike an unknown fruit, it rejects the whole history.
            if (v.Contains(*k)) return d.Fail("score key " + std::to_string(*k) + " appears twice");
            v.Set(*k, record);
        }
        return true;
    });
}

}  // namespace SaveCodec
