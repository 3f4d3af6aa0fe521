/*
 * Holds the save codec to the streams .NET's BinaryFormatter produces and to clean refusal of what
 * does not fit. Sample cases pair a stored text with the dump expected from it, and fixtures hold
 * raw stream bytes. Tests compare bytes, decode and compare dumps, or read a text into a graph,
 * edit it, write it back and offer the result to the codec. Refusals go through one helper that
 * also watches the caller's value and the log. The log is shared state, so TakeLines empties it
 * before a step whose lines matter.
 */
#include "core/save_codec.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/scene/log.h"
#include "platform/storage/base64.h"
#include "platform/storage/nrbf.h"
#include "save_samples.h"

namespace {

using Nrbf::ClassNode;
using Nrbf::Graph;
using Nrbf::PrimitiveType;
using Nrbf::TypeInfo;
using Nrbf::Value;
using SaveSamples::Case;
using SaveSamples::Local;
using F = Consts::FruitsType;

// Throws on an unknown name, so a misspelled sample fails the test instead of passing as an empty
// one.
const Case& CaseNamed(std::string_view name) {
    for (const Case& c : SaveSamples::Cases())
        if (c.name == name) return c;
    throw std::runtime_error("no sample case " + std::string(name));
}

std::vector<uint8_t> Decoded(const std::string& text) {
    return Base64::Decode(text).value();
}

// --- Rejection leaves the caller's value alone and says why, without logging ---

template <class T>
T Sentinel();
// One starting value per type for the rejection checks. Most carry recognizable contents, such as
// degrees where a fresh SettingInfo has LongPress, so a decoder that resets or partly fills its
// target before failing shows up in the dump.
template <>
SettingInfo Sentinel() {
    return {Consts::FruitsRotationType::degrees};
}
template <>
AdsInfo Sentinel() {
    return {Local(1), Local(2), Local(3)};
}
template <>
ChangeFruitsNumInfo Sentinel() {
    return {77};
}
template <>
UnLockInfo Sentinel() {
    UnLockInfo u{Local(5), 9, 9, {}};
    u.dinosaurUnlockDic.Set(F::Melon, true);
    return u;
}
template <>
AvatarInfo Sentinel() {
    return {};
}
template <>
ArcadeModeRecord Sentinel() {
    return {99};
}
template <>
ScoreRecordDic Sentinel() {
    ScoreRecordDic d;
    d.Set(7, {Local(9), 9});
    return d;
}

// Succeeds only if the text is refused, the target's dump is the same as before, nothing was
// logged and a reason was given. The log is emptied just before the call and read just after, so
// lines found belong to this Deserialize alone.
template <class T>
testing::AssertionResult RejectedAlone(std::string_view text) {
    T v = Sentinel<T>();
    const std::string before = SaveSamples::Dump(v);
    Debug::TakeLines();
    std::string why;
    bool ok = SaveCodec::Deserialize(text, v, &why);
    std::vector<std::string> lines = Debug::TakeLines();
    if (ok) return testing::AssertionFailure() << "accepted: " << SaveSamples::Dump(v);
    if (SaveSamples::Dump(v) != before) return testing::AssertionFailure() << "changed the value";
    // The caller writes the one line, with the key the codec does not know.
    if (!lines.empty()) return testing::AssertionFailure() << "logged: " << lines[0];
    // Reasons have the form "kind: what was wrong", so the separator has to be there even when a
    // test does not care about the wording.
    if (why.find(": ") == std::string::npos)
        return testing::AssertionFailure() << "no reason given: \"" << why << "\"";
    return testing::AssertionSuccess() << why;
}

// Chooses the type for a kind name known only at run time. A name that matches none of the tests
// is treated as the score map, so a new kind needs its own line here.
testing::AssertionResult Rejected(std::string_view kind, std::string_view text) {
    if (kind == "SettingInfo") return RejectedAlone<SettingInfo>(text);
    if (kind == "AdsInfo") return RejectedAlone<AdsInfo>(text);
    if (kind == "ChangeFruitsNumInfo") return RejectedAlone<ChangeFruitsNumInfo>(text);
    if (kind == "UnLockInfo") return RejectedAlone<UnLockInfo>(text);
    if (kind == "AvatarInfo") return RejectedAlone<AvatarInfo>(text);
    if (kind == "ArcadeModeRecord") return RejectedAlone<ArcadeModeRecord>(text);
    return RejectedAlone<ScoreRecordDic>(text);
}

// --- Byte-level fixtures of what .NET's BinaryFormatter writes ---

TEST(SaveCodecFixtures, WriterReproducesThemByteForByte) {
    for (const std::string& name : SaveSamples::FixtureNames()) {
        const std::vector<uint8_t> fixture = SaveSamples::LoadFixture(name);
        const std::vector<uint8_t> ours = Decoded(CaseNamed(name).text);
        // Guards the ranges below, which would run past the end of a shorter buffer.
        ASSERT_GE(ours.size(), fixture.size()) << name;
        EXPECT_EQ(std::vector<uint8_t>(ours.begin(), ours.begin() + long(fixture.size())), fixture) << name;
        EXPECT_TRUE(
            std::all_of(ours.begin() + long(fixture.size()), ours.end(), [](uint8_t b) { return b == 0; }));
        // A buffer starts at 256 bytes and doubles until the stream fits: 2656 bytes pass through
        // 512, 1024 and 2048 to 4096. The rest stays zero and is stored along with the stream.
        size_t capacity = 256;
        while (capacity < fixture.size()) capacity *= 2;
        EXPECT_EQ(ours.size(), capacity) << name;
    }
}

TEST(SaveCodecFixtures, ReaderDecodesThemPaddedOrNot) {
    for (const std::string& name : SaveSamples::FixtureNames()) {
        const Case& c = CaseNamed(name);
        std::vector<uint8_t> bytes = SaveSamples::LoadFixture(name);
        EXPECT_EQ(SaveSamples::DecodeAndDump(c.kind, Base64::Encode(bytes)), c.dump) << name;
        // The filler is not zero, so a reader that accepted only zero padding would fail.
        bytes.resize(bytes.size() + 100, 0xA5);  // whatever follows MessageEnd is not looked at
        EXPECT_EQ(SaveSamples::DecodeAndDump(c.kind, Base64::Encode(bytes)), c.dump) << name;
    }
}

// Goes through the generic graph alone, without the typed codec, so a detail the reader loses
// shows as a byte difference. Only the first again.length bytes are compared, as the buffer beyond
// them is padding.
TEST(SaveCodecFixtures, GenericReaderKeepsAllTheWriterNeeds) {
    for (const std::string& name : SaveSamples::FixtureNames()) {
        const std::vector<uint8_t> fixture = SaveSamples::LoadFixture(name);
        Graph g;
        std::string error;
        ASSERT_TRUE(Nrbf::Read(fixture, g, error)) << name << ": " << error;
        Nrbf::Written again = Nrbf::Write(g);
        EXPECT_EQ(std::vector<uint8_t>(again.buffer.begin(), again.buffer.begin() + long(again.length)),
                  fixture)
            << name;
    }
}

// --- Round trips, the buffer, the date-times ---

TEST(SaveCodec, EveryRecordAndScoreMapRoundTrips) {
    for (const Case& c : SaveSamples::Cases())
        EXPECT_EQ(SaveSamples::DecodeAndDump(c.kind, c.text), c.dump) << c.name;

    // The map's iteration order, the last freed slot reused first, is what comes back.
    ScoreRecordDic map = SaveSamples::Scores(6);
    // Removing 2 and then 4 leaves slot 4 as the last one freed, so key 10 lands there, between 3
    // and 5. Slot 2 stays empty and is passed over, which gives 0, 1, 3, 10, 5.
    map.Remove(2);
    map.Remove(4);
    map.Set(10, {Local(1), 1});
    ScoreRecordDic back;
    ASSERT_TRUE(SaveCodec::Deserialize(SaveCodec::Serialize(map), back));
    std::vector<int32_t> keys;
    for (const auto& e : back.Entries()) keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 3, 10, 5}));
    EXPECT_TRUE(back == map);
}

TEST(SaveCodec, StoredTextCoversTheWholeBuffer) {
    // Stream and buffer lengths as Mono's BinaryFormatter and MemoryStream.GetBuffer() give them.
    struct Row {
        std::string_view name;
        size_t stream, buffer;
    };
    const Row rows[] = {{"setting_info_default", 210, 256}, {"avatar_info", 124, 256},
                        {"unlock_info", 2013, 2048},        {"score_map_empty", 796, 1024},
                        {"score_map", 2656, 4096},          {"score_map_100", 5954, 8192}};
    for (const Row& r : rows) {
        const Case& c = CaseNamed(r.name);
        // Base64 turns each started group of three bytes into four characters: 256 bytes make 86
        // groups and 344 characters, the figure checked again after the loop.
        EXPECT_EQ(c.text.size(), (r.buffer + 2) / 3 * 4) << r.name;
        std::vector<uint8_t> bytes = Decoded(c.text);
        ASSERT_EQ(bytes.size(), r.buffer) << r.name;
        // The last byte of the stream proper; together with the zero check below it pins down
        // where the stream ends inside the buffer.
        EXPECT_EQ(bytes[r.stream - 1], 0x0B) << r.name;  // MessageEnd
        EXPECT_TRUE(
            std::all_of(bytes.begin() + long(r.stream), bytes.end(), [](uint8_t b) { return b == 0; }));
        bytes.resize(r.stream);  // without the zero tail it reads the same
        EXPECT_EQ(SaveSamples::DecodeAndDump(c.kind, Base64::Encode(bytes)), c.dump) << r.name;
    }
    EXPECT_EQ(CaseNamed("setting_info_default").text.size(), 344u);
}

TEST(SaveCodec, DateTimesCarryTheirKindInTheTopBits) {
    const int64_t t = 638505760891234567;
    // One date of each kind: Local, Unspecified through MinValue, and Utc.
    AdsInfo ads{Local(t), DateTime::MinValue(), {t, DateTime::Kind::Utc}};
    Graph g;
    std::string error;
    ASSERT_TRUE(Nrbf::Read(Decoded(SaveCodec::Serialize(ads)), g, error)) << error;
    const ClassNode* root = g.Class(g.root);
    ASSERT_TRUE(root);
    // Ticks fill the low 62 bits and the kind the top two: 2 for Local, 1 for Utc and 0 for
    // Unspecified. MinValue has zero ticks and no kind, so all its bits are 0.
    EXPECT_EQ(root->Find("lastInterstitialTime")->value.AsDateTime(), uint64_t(t) | uint64_t(2) << 62);
    EXPECT_EQ(root->Find("lastBannerTime")->value.AsDateTime(), 0u);
    EXPECT_EQ(root->Find("lastAppOpendTime")->value.AsDateTime(), uint64_t(t) | uint64_t(1) << 62);

    AdsInfo back;
    ASSERT_TRUE(SaveCodec::Deserialize(SaveCodec::Serialize(ads), back));
    EXPECT_EQ(back.lastInterstitialTime.kind, DateTime::Kind::Local);
    EXPECT_EQ(back.lastBannerTime.kind, DateTime::Kind::Unspecified);
    EXPECT_EQ(back.lastAppOpendTime.kind, DateTime::Kind::Utc);
    // The kind bits must be masked off again, or the ticks would come back as a huge or negative
    // number.
    EXPECT_EQ(back.lastInterstitialTime.ticks, t);
}

// --- Well-formed streams with content that is not ours ---

Graph GraphOf(const std::string& text) {
    // Reads a fresh graph from the text on each call, so edits made for one row never reach the
    // next.
    Graph g;
    std::string error;
    EXPECT_TRUE(Nrbf::Read(Decoded(text), g, error)) << error;
    return g;
}
std::string TextOf(const Graph& g) {
    // Encodes the whole buffer with its padding, in the form that stored texts have.
    return Base64::Encode(Nrbf::Write(g).buffer);
}

// Returns a reference into g, so that a caller's edit changes the graph itself. nth counts
// matching classes only, because the && reaches the decrement just for those: with nth = 2 two
// matches are passed over and the third is returned. A prefix is enough, which spares callers the
// type arguments that follow a generic name.
ClassNode& Nth(Graph& g, std::string_view prefix, int nth = 0) {
    for (Nrbf::Node& n : g.nodes)
        if (auto* c = std::get_if<ClassNode>(&n); c && c->name.starts_with(prefix) && nth-- == 0) return *c;
    throw std::runtime_error("no class " + std::string(prefix));
}
// The name must match exactly here, and the reference again points into the graph.
Nrbf::Member& MemberOf(ClassNode& c, std::string_view name) {
    for (auto& m : c.members)
        if (m.name == name) return m;
    throw std::runtime_error("no member " + std::string(name));
}
// Replaces the name only up to the backtick, so the arity and the type arguments after it stay as
// they were and the comparer's class is the single difference.
void RenameComparer(Graph& g, std::string_view generic) {
    ClassNode& c = Nth(g, "System.Collections.Generic.EnumEqualityComparer");
    c.name.replace(0, c.name.find('`'), "System.Collections.Generic." + std::string(generic));
}

TEST(SaveCodec, ContentEdgeCases) {
    struct Row {
        const char* what;
        const char* sample;
        std::function<void(Graph&)> edit;
        const char* expect;  // nullptr: rejected; else a text the accepted value's dump contains
    };
    // Same library name as the game's, with another version. The row using it is accepted, while
    // the row that changes the name to Plum is refused: the name matters and the version does not.
    const std::string otherVersion = "Orchard, Version=1.2.0.0, Culture=neutral, PublicKeyToken=null";
    // Each row makes one change to a valid sample. An unknown fruit kind costs only its own entry,
    // whereas a repeated key rejects the whole value. In the first row the expected text has
    // Cherry directly after the equals sign, which shows that the entry before it is gone.
    const Row rows[] = {
        {"unknown FruitsType is dropped alone", "unlock_info_default",
         [](Graph& g) { Nth(g, "Consts+FruitsType", 0).members[0].value = Value::Int32(42); },
         "dinosaurUnlockDic=Cherry:True,Grapes:False"},
        {"negative FruitsType is dropped alone", "unlock_info_default",
         [](Graph& g) { Nth(g, "Consts+FruitsType", 10).members[0].value = Value::Int32(-1); },
         "Strawberry:False"},
        {"repeated FruitsType", "unlock_info_default",
         [](Graph& g) { Nth(g, "Consts+FruitsType", 1).members[0].value = Value::Int32(int32_t(F::Apple)); },
         nullptr},
        {"repeated score key", "score_map",
         [](Graph& g) {
             // The third pair is given key 0, to clash with a pair that already has it.
             MemberOf(Nth(g, "System.Collections.Generic.KeyValuePair", 2), "key").value = Value::Int32(0);
         },
         nullptr},
        {"rotation outside the enum", "setting_info_default",
         [](Graph& g) { Nth(g, "Consts+FruitsRotationType").members[0].value = Value::Int32(2); }, nullptr},
        {"GenericEqualityComparer", "unlock_info",
         [](Graph& g) { RenameComparer(g, "GenericEqualityComparer"); }, "Peach:True"},
        {"ObjectEqualityComparer", "unlock_info",
         [](Graph& g) { RenameComparer(g, "ObjectEqualityComparer"); }, "Peach:True"},
        {"foreign comparer", "unlock_info",
         [](Graph& g) { RenameComparer(g, "NonRandomizedStringEqualityComparer"); }, nullptr},
        {"comparer with state", "unlock_info",
         [](Graph& g) {
             // The class name is still an accepted one; the additional member alone must be enough
             // for a refusal.
             Nth(g, "System.Collections.Generic.EnumEqualityComparer")
                 .members.push_back({"seed", TypeInfo::Of(PrimitiveType::Int32), Value::Int32(1)});
         },
         nullptr},
        {"null comparer", "score_map",
         [](Graph& g) {
             MemberOf(Nth(g, "System.Collections.Generic.Dictionary"), "Comparer").value = Value::Null();
         },
         nullptr},
        {"another version of the game's library", "unlock_info",
         [&](Graph& g) {
             // A library is named both on a class and in the types of members that refer to one.
             // Both places are changed so that the stream agrees with itself, and types without a
             // library are left so.
             for (Nrbf::Node& n : g.nodes)
                 if (auto* c = std::get_if<ClassNode>(&n)) {
                     if (!c->library.empty()) c->library = otherVersion;
                     for (auto& m : c->members)
                         if (!m.type.library.empty()) m.type.library = otherVersion;
                 }
         },
         "continuousLoginCnt=3"},
        {"another library", "change_fruits_num_info",
         [](Graph& g) {
             Nth(g, "CommonDataMng").library = "Plum, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
         },
         nullptr},
        {"renamed class", "ads_info", [](Graph& g) { Nth(g, "CommonDataMng").name += "2"; }, nullptr},
        {"missing member", "unlock_info",
         [](Graph& g) {
             auto& members = Nth(g, "CommonDataMng+UnLockInfo").members;
             // Removes a member from the middle; the record is refused instead of being filled
             // with a default.
             members.erase(members.begin() + 2);
         },
         nullptr},
        {"extra member", "arcade_mode_record",
         [](Graph& g) {
             Nth(g, "CommonDataMng")
                 .members.push_back({"extra", TypeInfo::Of(PrimitiveType::Int32), Value::Int32(1)});
         },
         nullptr},
        {"Int64 where an Int32 belongs", "change_fruits_num_info",
         [](Graph& g) {
             // Type and value change together, so the stream stays well formed and the refusal has
             // to come from the codec's check of the member's type, not from the reader.
             auto& m = Nth(g, "CommonDataMng").members[0];
             m.type = TypeInfo::Of(PrimitiveType::Int64);
             m.value = Value::Int64(5);
         },
         nullptr},
        {"Int32 where the score belongs", "score_map",
         [](Graph& g) {
             auto& m = MemberOf(Nth(g, "System.ValueTuple"), "Item2");
             m.type = TypeInfo::Of(PrimitiveType::Int32);
             m.value = Value::Int32(5);
         },
         nullptr},
        {"members in another order", "ads_info",
         [](Graph& g) {
             // Members are matched by name and not by position, so the reversed record gives the
             // same dump.
             auto& members = Nth(g, "CommonDataMng").members;
             std::reverse(members.begin(), members.end());
         },
         "lastInterstitialTime=638505760891234567/Local lastBannerTime=0/Unspecified"},
        {"HashSize 0: no buckets, so empty", "score_map",
         [](Graph& g) {
             // The pairs are still in the graph; HashSize decides on its own that there is nothing
             // to take from them.
             MemberOf(Nth(g, "System.Collections.Generic.Dictionary"), "HashSize").value = Value::Int32(0);
         },
         "-"},
        {"buckets without KeyValuePairs", "score_map",
         [](Graph& g) {
             // HashSize is untouched and still announces buckets, so a missing pair array is an
             // error here and not an empty map.
             auto& members = Nth(g, "System.Collections.Generic.Dictionary").members;
             members.pop_back();
         },
         nullptr},
        {"local time in a repeated DST hour", "ads_info",
         [](Graph& g) {
             // Local already has the top bits 2; the OR makes them 3, the mark .NET uses for a
             // local time in the second pass of a repeated hour. It must come back as plain Local
             // with the same ticks.
             auto& m = MemberOf(Nth(g, "CommonDataMng"), "lastInterstitialTime");
             m.value.bits |= uint64_t(3) << 62;
         },
         "lastInterstitialTime=638505760891234567/Local"},
    };
    for (const Row& r : rows) {
        const Case& c = CaseNamed(r.sample);
        Graph g = GraphOf(c.text);
        r.edit(g);
        const std::string text = TextOf(g);
        // Rows without an expected text go through the full rejection check, which covers the
        // untouched value and the silent log too.
        if (!r.expect) {
            EXPECT_TRUE(Rejected(c.kind, text)) << r.what;
            continue;
        }
        // Emptied so that the failure message below can tell whether this decode logged something.
        Debug::TakeLines();
        auto dump = SaveSamples::DecodeAndDump(c.kind, text);
        ASSERT_TRUE(dump) << r.what << ": " << (Debug::TakeLines().empty() ? "" : "logged");
        EXPECT_NE(dump->find(r.expect), std::string::npos) << r.what << ": " << *dump;
    }

    // The dropped kind is named in a warning.
    Graph g = GraphOf(CaseNamed("unlock_info_default").text);
    Nth(g, "Consts+FruitsType", 0).members[0].value = Value::Int32(42);
    UnLockInfo u;
    Debug::TakeLines();
    ASSERT_TRUE(SaveCodec::Deserialize(TextOf(g), u));
    EXPECT_EQ(Debug::TakeLines(),
              std::vector<std::string>{"warning: UnLockInfo: ignored unknown FruitsType 42"});
    // Eleven kinds less the renamed one; Apple was the first entry, so it is the one that is
    // absent.
    EXPECT_EQ(u.dinosaurUnlockDic.size(), 10u);
    EXPECT_FALSE(u.dinosaurUnlockDic.Contains(F::Apple));
}

TEST(SaveCodec, TextsOfAnotherKindOrNoKindAreRejected) {
    // A valid text of one kind is offered as each of the other six, so a well-formed stream alone
    // is not enough to be accepted.
    for (const Case& c : SaveSamples::Cases())
        for (const char* kind : {"SettingInfo", "AdsInfo", "ChangeFruitsNumInfo", "UnLockInfo", "AvatarInfo",
                                 "ArcadeModeRecord", "ScoreMap"})
            if (c.kind != kind) {
                EXPECT_TRUE(Rejected(kind, c.text)) << c.name << " as " << kind;
            }

    for (const char* text :
         {"", "AAAA", "not base64!", "AAEAAAD/////AQAAAAAAAAAL", "AAEAAAD/////AQAAAAAAAAA="}) {
        EXPECT_TRUE(Rejected("UnLockInfo", text)) << text;
        EXPECT_TRUE(Rejected("ScoreMap", text)) << text;
    }
    // Called directly to pin the exact wording, where the helper only asks for some reason.
    SettingInfo s = Sentinel<SettingInfo>();
    std::string why;
    EXPECT_FALSE(SaveCodec::Deserialize("Zm9v!", s, &why));
    EXPECT_EQ(why, "SettingInfo: the stored text is not Base64");

    // A reason that quotes a name out of the stream stays a log line's length.
    Graph g = GraphOf(CaseNamed("ads_info").text);
    // The foreign name is 5000 characters long, yet the reason must stay under 200 and still show
    // how the name begins.
    Nth(g, "CommonDataMng").name = std::string(5000, 'x');
    AdsInfo ads;
    ASSERT_FALSE(SaveCodec::Deserialize(TextOf(g), ads, &why));
    EXPECT_TRUE(why.starts_with("AdsInfo: the stream holds xxx")) << why;
    EXPECT_LT(why.size(), 200u);
}

// --- Damaged streams ---

TEST(SaveCodecMalformed, EveryTruncationFailsCleanly) {
    for (const std::string& name : SaveSamples::FixtureNames()) {
        const Case& c = CaseNamed(name);
        const std::vector<uint8_t> bytes = SaveSamples::LoadFixture(name);
        // Runs from the empty stream to one byte short of the full one. That last cut loses only
        // the end marker, and it must be refused like the rest.
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
            ASSERT_TRUE(Rejected(c.kind, Base64::Encode(prefix))) << name << " cut to " << n;
        }
    }
}

TEST(SaveCodecMalformed, EveryBitFlipFailsCleanlyOrDecodesToAUsableValue) {
    size_t rejected = 0, accepted = 0;
    for (const std::string& name : SaveSamples::FixtureNames()) {
        const Case& c = CaseNamed(name);
        std::vector<uint8_t> bytes = SaveSamples::LoadFixture(name);
        for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
            // Bit 19, for example, is byte 2 with mask 8. The same XOR after encoding puts the
            // byte back, so each text differs from the fixture in exactly one bit.
            bytes[bit / 8] ^= uint8_t(1 << (bit % 8));
            std::string text = Base64::Encode(bytes);
            bytes[bit / 8] ^= uint8_t(1 << (bit % 8));
            std::string again;
            auto dump = SaveSamples::DecodeAndDump(c.kind, text, &again);
            if (!dump) {
                // Decoded a second time through the helper, which adds the checks that the target
                // is untouched, the log silent and a reason given.
                ASSERT_TRUE(Rejected(c.kind, text)) << name << " bit " << bit;
                ++rejected;
                continue;
            }
            ++accepted;
            // Whatever was accepted holds only declared enum values (their
            // names are empty otherwise) and survives being stored again.
            ASSERT_EQ(dump->find(",:"), std::string::npos) << name << " bit " << bit << ": " << *dump;
            // An entry reads name:value, so an unnamed kind leaves ",:" inside the list or "=:" at
            // its start; a lone enum without a name would leave the dump ending in "=".
            ASSERT_EQ(dump->find("=:"), std::string::npos) << name << " bit " << bit << ": " << *dump;
            ASSERT_NE(dump->back(), '=') << name << " bit " << bit << ": " << *dump;
            // Comparing the optionals also fails if the stored text is refused outright.
            ASSERT_EQ(SaveSamples::DecodeAndDump(c.kind, again), dump) << name << " bit " << bit;
        }
    }
    // Both happen: structure and names are checked, while values and the
    // version parts of type names are free to change.
    EXPECT_GT(rejected, 0u);
    EXPECT_GT(accepted, 0u);
}

}  // namespace
