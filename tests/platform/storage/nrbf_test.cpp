/*
 * Checks Nrbf::Read and Nrbf::Write against each other on one rich graph, against byte sequences
 * written out by hand, and against expected stream and buffer sizes. Bytes builds the hand-made
 * streams by chained appends in wire order, and Reads runs one through the reader and hands back
 * its error text. Graphs for the writer are built bottom-up: Add returns a node's index, which
 * Value::Ref then stores in whatever refers to it. Refusals are told apart by a fragment of the
 * error text, so rewording a reader message can fail these tests.
 */
#include "platform/storage/nrbf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Nrbf::ArrayNode;
using Nrbf::BinaryType;
using Nrbf::ClassNode;
using Nrbf::Graph;
using Nrbf::PrimitiveType;
using Nrbf::StringNode;
using Nrbf::TypeInfo;
using Nrbf::Value;

constexpr std::string_view LIB = "Orchard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Little builder for hand-made streams.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& I32(int32_t v) {
        // Low byte first: 300 goes out as 2C 01 00 00 and -1 as FF FF FF FF.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& I64(uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& Str(std::string_view s) {
        uint32_t n = uint32_t(s.size());
        // The length prefix goes out in groups of seven bits, lowest first, with the top bit set
        // while more follow: 300 becomes AC 02. The condition sits at the end of the loop so that
        // an empty string still writes one zero byte. The length counts bytes, not characters.
        do {
            uint8_t x = n & 0x7F;
            n >>= 7;
            U8(n ? x | 0x80 : x);
        } while (n);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Record 0, root id, header id -1, then format version 1.0: 17 bytes. With the default root
    // id, a stream is accepted only if it defines object 1.
    Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    Bytes& Library(int32_t id = 2) { return U8(12).I32(id).Str(LIB); }
    // ClassWithMembersAndTypes with Int32 members.
    Bytes& IntClass(int32_t id, std::string_view name, std::vector<std::string> members, int32_t lib = 2) {
        // The order is fixed by the format: all names, then a kind byte per member (0, primitive),
        // then a type code per member (8, Int32), then the library id. Member values are not
        // written here, so the caller appends one I32 per member right after.
        U8(5).I32(id).Str(name).I32(int32_t(members.size()));
        for (auto& m : members) Str(m);
        for (size_t i = 0; i < members.size(); ++i) U8(0);
        for (size_t i = 0; i < members.size(); ++i) U8(8);
        return I32(lib);
    }
    Bytes& End() { return U8(11); }
};

// The graph is thrown away; only the outcome and the text count. A refusal must also carry a
// non-empty error, which is checked here for all callers.
bool Reads(const std::vector<uint8_t>& bytes, std::string* error = nullptr, const Nrbf::Limits& limits = {}) {
    Graph g;
    std::string e;
    bool ok = Nrbf::Read(bytes, g, e, limits);
    if (error) *error = e;
    if (!ok) {
        EXPECT_FALSE(e.empty());
    }
    return ok;
}

// A graph touching every kind of value the writer can emit.
Graph RichGraph() {
    Graph g;
    auto text = g.Add(StringNode{"shared text"});
    // valueType is true, so the writer puts each Point inside its holder instead of writing a
    // reference to it.
    auto point = [&](int32_t x) {
        return Value::Ref(g.Add(ClassNode{
            "Point", std::string(LIB), true, {{"x", TypeInfo::Of(PrimitiveType::Int32), Value::Int32(x)}}}));
    };
    ArrayNode objects{TypeInfo::Object(), {}};
    objects.items.push_back(Value::Int32(-5));  // boxed
    objects.items.push_back(Value::Ref(text));
    objects.items.push_back(Value::Null());
    // With the null before it this makes a run of six; the 300 after the Bool make a second run,
    // too long for the one-byte count of record 13. So both null-run forms are needed.
    for (int i = 0; i < 5; ++i) objects.items.push_back(Value::Null());
    objects.items.push_back(Value::Bool(true));
    for (int i = 0; i < 300; ++i) objects.items.push_back(Value::Null());
    auto objectArray = g.Add(std::move(objects));

    ArrayNode ints{TypeInfo::Of(PrimitiveType::Int32), {}};
    for (int i = 0; i < 3000; ++i) ints.items.push_back(Value::Int32(i * 7 - 100));
    auto intArray = g.Add(std::move(ints));

    ArrayNode points{TypeInfo::Class("Point", std::string(LIB)), {}};
    for (int i = 0; i < 4; ++i) points.items.push_back(point(i));
    auto pointArray = g.Add(std::move(points));

    ArrayNode strings{TypeInfo::String(),
                      {Value::Ref(text), Value::Null(), Value::Ref(g.Add(StringNode{"üñï"}))}};
    auto stringArray = g.Add(std::move(strings));

    auto p = [](PrimitiveType t) { return TypeInfo::Of(t); };
    ClassNode root{"Everything", std::string(LIB), false, {}};
    auto add = [&](std::string name, TypeInfo t, Value v) {
        root.members.push_back({std::move(name), t, v});
    };
    add("b", p(PrimitiveType::Boolean), Value::Bool(true));
    add("u8", p(PrimitiveType::Byte), Value::Prim(PrimitiveType::Byte, 200));
    add("c", p(PrimitiveType::Char), Value::Prim(PrimitiveType::Char, 0x20AC));
    add("d", p(PrimitiveType::Double), Value::Double(-2.5));
    add("i16", p(PrimitiveType::Int16), Value::Prim(PrimitiveType::Int16, 0x8001));
    add("i32", p(PrimitiveType::Int32), Value::Int32(-7));
    add("i64", p(PrimitiveType::Int64), Value::Int64(-1234567890123));
    add("s8", p(PrimitiveType::SByte), Value::Prim(PrimitiveType::SByte, 0x80));
    add("f", p(PrimitiveType::Single), Value::Single(1.25f));
    add("span", p(PrimitiveType::TimeSpan), Value::Prim(PrimitiveType::TimeSpan, 600000000));
    // The top two bits hold the DateTime kind (2 is local time) and the lower 62 the ticks. Both
    // must survive the round trip.
    add("when", p(PrimitiveType::DateTime), Value::DateTime(uint64_t(2) << 62 | 638505760891234567));
    add("u16", p(PrimitiveType::UInt16), Value::Prim(PrimitiveType::UInt16, 65535));
    add("u32", p(PrimitiveType::UInt32), Value::UInt32(4000000000u));
    add("u64", p(PrimitiveType::UInt64), Value::Prim(PrimitiveType::UInt64, ~uint64_t(0)));
    add("text", TypeInfo::String(), Value::Ref(text));
    add("sameText", TypeInfo::String(), Value::Ref(text));
    add("nothing", TypeInfo::String(), Value::Null());
    add("here", TypeInfo::Class("Point", std::string(LIB)), point(9));
    add("objects", {BinaryType::ObjectArray, {}, {}, {}}, Value::Ref(objectArray));
    add("ints", {BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, {}}, Value::Ref(intArray));
    add("points", TypeInfo::SystemClass("Point[]"), Value::Ref(pointArray));
    add("strings", {BinaryType::StringArray, {}, {}, {}}, Value::Ref(stringArray));
    add("self", TypeInfo::Class("Everything", std::string(LIB)), Value::Ref(0));  // patched below
    g.root = g.Add(std::move(root));
    // The root's index exists only once Add has returned, so the self reference is filled in
    // afterwards. It is found as the last member: if another were added after "self", that one
    // would be overwritten instead.
    std::get<ClassNode>(g.nodes[g.root]).members.back().value = Value::Ref(g.root);
    return g;
}

TEST(Nrbf, ReadThenWriteGivesTheSameBytes) {
    Graph g = RichGraph();
    Nrbf::Written first = Nrbf::Write(g);
    Graph back;
    std::string error;
    // The whole buffer goes in, including any unused bytes past first.length, so the reader has to
    // stop at the MessageEnd record.
    ASSERT_TRUE(Nrbf::Read(first.buffer, back, error)) << error;
    Nrbf::Written second = Nrbf::Write(back);
    EXPECT_EQ(second.length, first.length);
    EXPECT_EQ(second.buffer, first.buffer);

    // Equal bytes could hide a value that both directions get wrong in the same way, so the graph
    // read back is also checked by value.
    const ClassNode* root = back.Class(back.root);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Find("d")->value.AsDouble(), -2.5);
    EXPECT_EQ(root->Find("f")->value.AsSingle(), 1.25f);
    EXPECT_EQ(root->Find("i64")->value.AsInt64(), -1234567890123);
    EXPECT_EQ(root->Find("u32")->value.AsUInt32(), 4000000000u);
    EXPECT_EQ(root->Find("c")->value.bits, 0x20ACu);
    EXPECT_EQ(root->Find("self")->value.node, back.root);
    // One string object, referred to twice.
    EXPECT_EQ(root->Find("text")->value.node, root->Find("sameText")->value.node);
    EXPECT_EQ(back.String(root->Find("text")->value.node)->text, "shared text");
    const ArrayNode* objects = back.Array(root->Find("objects")->value);
    ASSERT_TRUE(objects);
    // One Int32, one string, six nulls, the Bool at index 8 and 300 nulls make 309, so both null
    // runs were expanded to their full length.
    ASSERT_EQ(objects->items.size(), 309u);
    EXPECT_EQ(objects->items[0].AsInt32(), -5);
    EXPECT_EQ(objects->items[8].AsBool(), true);
    EXPECT_EQ(objects->items[308].kind, Value::Kind::Null);
    const ArrayNode* points = back.Array(root->Find("points")->value);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->items.size(), 4u);
    const ClassNode* p3 = back.Class(points->items[3]);
    ASSERT_TRUE(p3);
    EXPECT_TRUE(p3->valueType);
    EXPECT_EQ(p3->Find("x")->value.AsInt32(), 3);
}

TEST(Nrbf, WriterUsesTheRecordsDotNetUses) {
    Graph g;
    auto point = [&](int32_t x) {
        return Value::Ref(g.Add(ClassNode{
            "Point", std::string(LIB), true, {{"x", TypeInfo::Of(PrimitiveType::Int32), Value::Int32(x)}}}));
    };
    ArrayNode items{TypeInfo::Object(), {Value::Null(), Value::Null(), Value::Null()}};
    ClassNode root{"Pair", std::string(LIB), false, {}};
    root.members.push_back({"a", TypeInfo::Class("Point", std::string(LIB)), point(1)});
    root.members.push_back({"b", TypeInfo::Class("Point", std::string(LIB)), point(2)});
    root.members.push_back(
        {"nulls", {BinaryType::ObjectArray, {}, {}, {}}, Value::Ref(g.Add(std::move(items)))});
    g.root = g.Add(std::move(root));

    Bytes expected;
    // Ids come from one counter: root 1, library 2, the two inline Points 3 and 4 with the sign
    // flipped, and the array 5.
    expected.Header().Library(2);
    expected.U8(5).I32(1).Str("Pair").I32(3).Str("a").Str("b").Str("nulls").U8(4).U8(4).U8(5);
    // Extra type data follows only for the two class members, a name and a library id each; the
    // object array has none. The last I32(2) is the library of Pair itself.
    expected.Str("Point").I32(2).Str("Point").I32(2).I32(2);
    expected.IntClass(-3, "Point", {"x"}).I32(1);  // nested value type: negative id from the shared counter
    expected.U8(1).I32(-4).I32(-3).I32(2);         // ClassWithId for the repeated class
    expected.U8(9).I32(5);                         // the array goes by reference...
    expected.U8(16).I32(5).I32(3).U8(13).U8(3);    // ...ArraySingleObject with a null run
    expected.End();
    Nrbf::Written w = Nrbf::Write(g);
    ASSERT_EQ(w.length, expected.b.size());
    EXPECT_EQ(std::vector<uint8_t>(w.buffer.begin(), w.buffer.begin() + long(w.length)), expected.b);
}

// GetBuffer() exposes capacity as well as content, so the size of each single write matters, not
// just the total. A MemoryStream that runs full grows to the needed size or to twice its capacity,
// whichever is larger, and to at least 256 bytes.
TEST(Nrbf, BufferGrowsLikeMemoryStream) {
    // Stream and buffer lengths that Mono's BinaryFormatter + MemoryStream.GetBuffer() give.
    struct Row {
        const char* what;
        Graph graph;
        size_t length, capacity;
    };
    auto stringRoot = [](size_t n) {
        Graph g;
        g.root = g.Add(StringNode{std::string(n, 'x')});
        return g;
    };
    auto arrayRoot = [](PrimitiveType t, size_t n) {
        Graph g;
        g.root = g.Add(ArrayNode{TypeInfo::Of(t), std::vector<Value>(n, Value::Prim(t, 0))});
        return g;
    };
    // For byte[10000], the first 27 bytes open a buffer of 256; the data, written in one go, needs
    // 10027, and the closing byte doubles that to 20054. The 16492 of int[3000] is 4 × (27 +
    // 4096), which fits data written in blocks of 4096 bytes. DateTime[700] ends at 8192, as small
    // writes that keep doubling from 256 do. The string of 230 takes 17 + 5 + 2 + 230 + 1 = 255
    // bytes.
    Row rows[] = {
        {"string of 230", stringRoot(230), 255, 256},
        {"string of 231", stringRoot(231), 256, 256},
        {"string of 1000", stringRoot(1000), 1025, 2048},
        {"byte[10000]", arrayRoot(PrimitiveType::Byte, 10000), 10028, 20054},
        {"int[3000]", arrayRoot(PrimitiveType::Int32, 3000), 12028, 16492},
        {"double[5]", arrayRoot(PrimitiveType::Double, 5), 68, 256},
        {"DateTime[700]", arrayRoot(PrimitiveType::DateTime, 700), 5628, 8192},
    };
    for (Row& r : rows) {
        Nrbf::Written w = Nrbf::Write(r.graph);
        EXPECT_EQ(w.length, r.length) << r.what;
        EXPECT_EQ(w.buffer.size(), r.capacity) << r.what;
        EXPECT_TRUE(
            std::all_of(w.buffer.begin() + long(w.length), w.buffer.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(Reads(w.buffer)) << r.what;
    }
}

TEST(Nrbf, RejectsMalformedStreamsWithAReason) {
    // The deduced return type drops the reference, so each row gets its own copy. Returning the
    // Bytes& itself would leave it pointing at a temporary that is already gone.
    const auto header = [] { return Bytes().Header().Library(); };
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Many rows stop right after the faulty field, so the reader must refuse there; reading on
    // would give "truncated" instead of the expected reason. The length bytes 80 80 80 80 08 give
    // 8 << 28 = 2^31, one above the largest Int32. 3155378976000000000 is the first tick of year
    // 10000, one past the largest DateTime. The null run of 4 is one more than its array of 3 can
    // take.
    std::vector<Row> rows = {
        {"empty", {}, "truncated"},
        {"no header", Bytes().U8(5).b, "no stream header"},
        {"format 2.0", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End().b, "version"},
        {"no MessageEnd", header().IntClass(1, "A", {"x"}).I32(1).b, "truncated"},
        {"root never defined", header().IntClass(3, "A", {"x"}).I32(1).End().b, "root object 1"},
        {"unknown record", header().U8(0x55).b, "record type 85"},
        {"top-level reference", header().U8(9).I32(1).End().b, "record type 9"},
        {"member count 2^31-1", header().U8(5).I32(1).Str("A").I32(0x7FFFFFFF).b, "member count"},
        {"negative member count", header().U8(5).I32(1).Str("A").I32(-1).b, "member count"},
        {"member named twice", header().IntClass(1, "A", {"x", "x"}).b, "named twice"},
        {"string length 2^31", header().U8(6).I32(1).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x08).b,
         "length"},
        {"six-byte length", header().U8(6).I32(1).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(1).b,
         "length"},
        {"string past the end", header().U8(6).I32(1).U8(100).U8('a').b, "truncated"},
        {"undefined library", Bytes().Header().IntClass(1, "A", {"x"}, 7).I32(1).End().b,
         "undefined library 7"},
        {"library twice", header().Library().b, "defined twice"},
        {"object id twice", header().IntClass(1, "A", {"x"}).I32(1).U8(6).I32(1).Str("s").End().b,
         "defined twice"},
        {"object id 0", header().U8(6).I32(0).Str("s").End().b, "object id 0"},
        {"dangling reference",
         header().U8(5).I32(1).Str("A").I32(1).Str("o").U8(2).I32(2).U8(9).I32(99).End().b,
         "undefined object 99"},
        {"ClassWithId of unknown class", header().U8(1).I32(1).I32(42).End().b, "unknown class 42"},
        {"bad member type", header().U8(5).I32(1).Str("A").I32(1).Str("x").U8(9).b, "bad member type"},
        {"bad primitive code", header().U8(5).I32(1).Str("A").I32(1).Str("x").U8(0).U8(4).b,
         "primitive type 4"},
        {"Boolean 2", header().U8(5).I32(1).Str("A").I32(1).Str("x").U8(0).U8(1).I32(2).U8(2).b, "Boolean"},
        {"DateTime past 9999",
         header().U8(5).I32(1).Str("A").I32(1).Str("x").U8(0).U8(13).I32(2).I64(3155378976000000000).b,
         "DateTime"},
        {"Decimal", header().U8(5).I32(1).Str("A").I32(1).Str("x").U8(0).U8(5).I32(2).Str("1.5").b,
         "Decimal"},
        {"Int32 array cut short", header().U8(15).I32(1).I32(1).U8(8).b, "truncated"},
        {"array length 2^31-1", header().U8(16).I32(1).I32(0x7FFFFFFF).b, "array length"},
        {"negative array length", header().U8(16).I32(1).I32(-1).b, "array length"},
        {"primitive array past the end", header().U8(15).I32(1).I32(1000).U8(8).I32(0).b, "truncated"},
        {"null run past the end", header().U8(16).I32(1).I32(3).U8(13).U8(4).End().b, "null run"},
        {"null run of 0", header().U8(16).I32(1).I32(3).U8(13).U8(0).End().b, "null run"},
        {"huge null run", header().U8(16).I32(1).I32(3).U8(14).I32(0x7FFFFFFF).End().b, "null run"},
        {"rectangular array", header().U8(7).I32(1).U8(2).I32(2).I32(1).I32(1).U8(2).End().b, "array kind 2"},
        {"rank 2", header().U8(7).I32(1).U8(0).I32(2).I32(1).I32(1).U8(2).End().b, "rank 2"},
        {"string where a class is expected",
         header().U8(5).I32(1).Str("A").I32(1).Str("o").U8(3).Str("B").I32(2).U8(6).I32(3).Str("s").End().b,
         "string where"},
        {"null run as a member",
         header().U8(5).I32(1).Str("A").I32(1).Str("o").U8(2).I32(2).U8(13).U8(2).End().b, "record type 13"},
    };
    for (const Row& r : rows) {
        std::string error;
        EXPECT_FALSE(Reads(r.bytes, &error)) << r.what;
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.what << ": " << error;
    }
}

TEST(Nrbf, LimitsBoundDepthMemoryAndWork) {
    // 100,000 nested value-type records: refused at the depth limit, no deep recursion.
    Bytes deep;
    deep.Header().Library();
    // Each record's only member is the next record and the chain is never closed, so the expected
    // error shows that the reader gave up on depth before it reached the end. After the first, a
    // level costs nine bytes: record 1, a fresh id from -3 downwards, and class id 1.
    for (int i = 0; i < 100000; ++i) {
        if (i == 0)
            deep.U8(5).I32(1).Str("N").I32(1).Str("next").U8(4).Str("N").I32(2).I32(2);
        else
            deep.U8(1).I32(-i - 2).I32(1);
    }
    std::string error;
    EXPECT_FALSE(Reads(deep.b, &error));
    EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;

    // Null runs cost five bytes for 2^31 items: the item budget stops them.
    Bytes nulls;
    nulls.Header().Library();
    nulls.U8(16).I32(1).I32(200000).U8(14).I32(200000);
    // End() is appended to a copy, because nulls is extended below.
    EXPECT_TRUE(Reads(Bytes(nulls).End().b));
    // The second array is no larger than the one just accepted, so what refuses it is a budget
    // counted over the whole stream, not per array.
    nulls.U8(16).I32(2).I32(200000).U8(14).I32(200000).End();
    EXPECT_FALSE(Reads(nulls.b, &error));
    EXPECT_NE(error.find("array length"), std::string::npos) << error;

    // A class with long member names repeated by nine-byte ClassWithId records.
    Bytes wide;
    wide.Header().Library();
    std::vector<std::string> names;
    // The letters repeat after 26 names, so the number at the end keeps them distinct; a repeated
    // name would be refused for that reason instead. The hundred names take about 100 KB together.
    for (int i = 0; i < 100; ++i) names.push_back(std::string(1000, char('a' + i % 26)) + std::to_string(i));
    wide.U8(16).I32(1).I32(2000);
    wide.IntClass(-2, "W", names);
    for (int i = 0; i < 100; ++i) wide.I32(i);
    // Each repeat adds only 409 bytes to the stream but stands for another 100 KB of names: 2000
    // objects would come to about 200 MB if each held its own copy.
    for (int k = 1; k < 2000; ++k) {
        wide.U8(1).I32(-2 - k).I32(-2);
        for (int i = 0; i < 100; ++i) wide.I32(i);
    }
    wide.End();
    EXPECT_FALSE(Reads(wide.b, &error));
    EXPECT_NE(error.find("expands too far"), std::string::npos) << error;

    Nrbf::Limits few;
    few.maxNodes = 2;
    EXPECT_FALSE(Reads(
        Bytes().Header().Library().U8(6).I32(1).Str("a").U8(6).I32(2).Str("b").U8(6).I32(3).Str("c").End().b,
        &error, few));
    EXPECT_NE(error.find("too many objects"), std::string::npos) << error;
}

TEST(Nrbf, AcceptsWhatOtherWritersMayEmit) {
    // Untyped class records (members read as objects), a library record between
    // array items, a jagged-kind BinaryArray of rank 1, trailing garbage after MessageEnd.
    Bytes b;
    b.Header();
    // Record 2 gives member names but neither types nor a library, so each value has to state its
    // own type: the second 8 below is the code for Int32.
    b.U8(2).I32(1).Str("Untyped").I32(2).Str("n").Str("list");
    b.U8(8).U8(8).I32(42);  // MemberPrimitiveTyped Int32
    b.U8(7).I32(2).U8(1).I32(1).I32(2).U8(2);
    // The library record does not count as an item: the string is item 0 and the null below fills
    // item 1.
    b.Library(3).U8(6).I32(4).Str("late");
    b.U8(10);
    b.End().U8(0xEE).U8(0x42);
    Graph g;
    std::string error;
    ASSERT_TRUE(Nrbf::Read(b.b, g, error)) << error;
    const ClassNode* root = g.Class(g.root);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Find("n")->value.AsInt32(), 42);
    const ArrayNode* list = g.Array(root->Find("list")->value);
    ASSERT_TRUE(list);
    EXPECT_EQ(g.String(list->items[0].node)->text, "late");
    EXPECT_EQ(list->items[1].kind, Value::Kind::Null);
}

// Version, culture and key token are removed inside nested generic arguments too, while brackets
// and library names stay. The row without a space after the comma shows that the match does not
// depend on one.
TEST(Nrbf, TypeNamesCompareWithoutVersions) {
    struct Row {
        std::string_view in, out;
    };
    const Row rows[] = {
        {"Consts+FruitsType, Orchard, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "Consts+FruitsType, Orchard"},
        {"System.Collections.Generic.Dictionary`2[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
         "PublicKeyToken=b77a5c561934e089],[System.Boolean, mscorlib, Version=2.0.0.0, Culture=neutral, "
         "PublicKeyToken=b77a5c561934e089]]",
         "System.Collections.Generic.Dictionary`2[[System.Int32, mscorlib],[System.Boolean, mscorlib]]"},
        {"Plain", "Plain"},
        {"A, B,Version=1", "A, B"},
    };
    for (const Row& r : rows) EXPECT_EQ(Nrbf::WithoutVersions(r.in), r.out) << r.in;
    EXPECT_EQ(Nrbf::SimpleLibraryName("Orchard, Version=0.0.0.0, Culture=neutral"), "Orchard");
    EXPECT_EQ(Nrbf::SimpleLibraryName(" Orchard "), "Orchard");
}

}  // namespace
