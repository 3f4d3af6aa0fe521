#pragma once
// MS-NRBF, the .NET Remoting Binary Format that BinaryFormatter writes: a small
// object graph, a writer that emits the bytes BinaryFormatter emits for the
// same graph, and a reader that never trusts a length, count or id it reads.
//
// The graph is a tree of nodes with optional sharing. A class node marked
// `valueType` (a struct or enum) is written nested where it is used, with a
// negative id; every other node (classes, arrays, strings) is written once and
// referred to by id, as .NET does for reference types.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Nrbf {

// The library name BinaryFormatter leaves implicit (library id 0).
inline constexpr std::string_view MSCORLIB =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,  // a decimal text on the wire; the reader refuses it
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,  // ticks in the low 62 bits, kind in the top 2
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

// A member's or an array element's declared type: the BinaryTypeEnum and its
// additional info.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive, PrimitiveArray
    std::string className;                          // SystemClass, Class
    std::string library;                            // Class: the library's full name

    static TypeInfo Of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeInfo SystemClass(std::string name) {
        return {BinaryType::SystemClass, {}, std::move(name), {}};
    }
    static TypeInfo Class(std::string name, std::string library) {
        return {BinaryType::Class, {}, std::move(name), std::move(library)};
    }
    static TypeInfo String() { return {BinaryType::String, {}, {}, {}}; }
    static TypeInfo Object() { return {BinaryType::Object, {}, {}, {}}; }
    bool operator==(const TypeInfo&) const = default;
};

using NodeId = uint32_t;

struct Value {
    enum class Kind : uint8_t { Null, Primitive, Node };
    Kind kind = Kind::Null;
    PrimitiveType primitive = PrimitiveType::None;
    uint64_t bits = 0;  // the primitive's little-endian bytes, zero-extended (Char: its code point)
    NodeId node = 0;

    static Value Null() { return {}; }
    static Value Prim(PrimitiveType t, uint64_t bits) { return {Kind::Primitive, t, bits, 0}; }
    static Value Bool(bool v) { return Prim(PrimitiveType::Boolean, v ? 1 : 0); }
    static Value Int32(int32_t v) { return Prim(PrimitiveType::Int32, uint32_t(v)); }
    static Value UInt32(uint32_t v) { return Prim(PrimitiveType::UInt32, v); }
    static Value Int64(int64_t v) { return Prim(PrimitiveType::Int64, uint64_t(v)); }
    static Value DateTime(uint64_t raw) { return Prim(PrimitiveType::DateTime, raw); }
    static Value Double(double v);
    static Value Single(float v);
    static Value Ref(NodeId n) { return {Kind::Node, PrimitiveType::None, 0, n}; }

    // The value when it is of exactly that type, else nothing.
    std::optional<bool> AsBool() const;
    std::optional<int32_t> AsInt32() const;
    std::optional<uint32_t> AsUInt32() const;
    std::optional<int64_t> AsInt64() const;
    std::optional<uint64_t> AsDateTime() const;
    std::optional<double> AsDouble() const;
    std::optional<float> AsSingle() const;
    std::optional<NodeId> AsNode() const;
};

struct Member {
    std::string name;
    TypeInfo type;
    Value value;
};

struct ClassNode {
    std::string name;        // full type name, e.g. "CommonDataMng+AdsInfo"
    std::string library;     // full library name; empty for mscorlib
    bool valueType = false;  // nested where used (structs, enums) rather than referenced
    std::vector<Member> members;

    const Member* Find(std::string_view memberName) const;
};

struct ArrayNode {
    TypeInfo element;
    std::vector<Value> items;
};

struct StringNode {
    std::string text;
};

using Node = std::variant<ClassNode, ArrayNode, StringNode>;

struct Graph {
    std::vector<Node> nodes;
    NodeId root = 0;

    NodeId Add(Node node) {
        nodes.push_back(std::move(node));
        return NodeId(nodes.size() - 1);
    }
    // Null when `id` is out of range or the node is of another kind.
    const ClassNode* Class(NodeId id) const;
    const ArrayNode* Array(NodeId id) const;
    const StringNode* String(NodeId id) const;
    const ClassNode* Class(const Value& v) const {
        return v.kind == Value::Kind::Node ? Class(v.node) : nullptr;
    }
    const ArrayNode* Array(const Value& v) const {
        return v.kind == Value::Kind::Node ? Array(v.node) : nullptr;
    }
};

// What MemoryStream.GetBuffer() holds after BinaryFormatter.Serialize: the
// stream followed by zeros up to the capacity the buffer grew to (256 bytes,
// then doubling, for everything but large primitive arrays).
struct Written {
    std::vector<uint8_t> buffer;
    size_t length = 0;  // bytes of the stream, MessageEnd included
};

Written Write(const Graph& graph);

struct Limits {
    size_t maxDepth = 32;       // records nested inside members and array items
    size_t maxNodes = 1 << 16;  // objects defined by the stream
    size_t maxItems = 1 << 18;  // array items over the whole stream (null runs cost no bytes)
    size_t maxMembers = 1024;   // members of one class
    size_t maxStringBytes = 1 << 20;
};

// Reads one stream from the start of `bytes`; bytes after MessageEnd are
// ignored. On failure `error` says what and where, and `out` is unspecified.
// Every object reference is resolved, so node ids in `out` are in range.
// Nodes whose record sat inside a member or item are marked `valueType`.
bool Read(std::span<const uint8_t> bytes, Graph& out, std::string& error, const Limits& limits = {});

// "Name, Library, Version=..., Culture=..., PublicKeyToken=..." with every
// version, culture and key token removed, at any nesting depth, so that type
// names from other framework or game versions compare equal.
std::string WithoutVersions(std::string_view typeName);
// The simple name of a library: "Orchard" of "Orchard, Version=0.0.0.0, ...".
std::string_view SimpleLibraryName(std::string_view library);

}  // namespace Nrbf
