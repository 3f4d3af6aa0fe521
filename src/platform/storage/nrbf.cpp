/*
 * Typed access to the values and nodes of an object graph, plus the trimming of .NET type and
 * library names. A Value keeps a primitive as raw bits beside its type tag, and the As functions
 * give it back only when the tag matches, without converting between types. The name functions
 * work on text alone and do not touch the graph.
 */
#include "platform/storage/nrbf.h"

#include <algorithm>
#include <cstring>

namespace Nrbf {

Value Value::Double(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return Prim(PrimitiveType::Double, bits);
}

Value Value::Single(float v) {
    // A 32-bit temporary leaves the upper half of the stored bits zero: 1.0f is kept as
    // 0x3F800000.
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return Prim(PrimitiveType::Single, bits);
}

std::optional<bool> Value::AsBool() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::Boolean) return std::nullopt;
    return bits != 0;
}
std::optional<int32_t> Value::AsInt32() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::Int32) return std::nullopt;
    // Negative numbers are stored zero-extended, -1 as 0xFFFFFFFF; narrowing to 32 bits first
    // brings the sign back.
    return int32_t(uint32_t(bits));
}
std::optional<uint32_t> Value::AsUInt32() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::UInt32) return std::nullopt;
    return uint32_t(bits);
}
std::optional<int64_t> Value::AsInt64() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::Int64) return std::nullopt;
    return int64_t(bits);
}
std::optional<uint64_t> Value::AsDateTime() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::DateTime) return std::nullopt;
    return bits;
}
std::optional<double> Value::AsDouble() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::Double) return std::nullopt;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
std::optional<float> Value::AsSingle() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::Single) return std::nullopt;
    // Narrowed first so that the copy takes the low half whatever the machine's byte order.
    auto low = uint32_t(bits);
    float v = 0;
    std::memcpy(&v, &low, sizeof v);
    return v;
}
std::optional<NodeId> Value::AsNode() const {
    if (kind != Kind::Node) return std::nullopt;
    return node;
}

// The first member of that name wins. The pointer refers into members, so changing that vector can
// invalidate it.
const Member* ClassNode::Find(std::string_view memberName) const {
    for (const Member& m : members)
        if (m.name == memberName) return &m;
    return nullptr;
}

// The pointer refers into nodes, so a later Add may reallocate the vector and leave it dangling;
// keep the NodeId instead.
const ClassNode* Graph::Class(NodeId id) const {
    return id < nodes.size() ? std::get_if<ClassNode>(&nodes[id]) : nullptr;
}
const ArrayNode* Graph::Array(NodeId id) const {
    return id < nodes.size() ? std::get_if<ArrayNode>(&nodes[id]) : nullptr;
}
const StringNode* Graph::String(NodeId id) const {
    return id < nodes.size() ? std::get_if<StringNode>(&nodes[id]) : nullptr;
}

std::string WithoutVersions(std::string_view name) {
    static constexpr std::string_view DETAILS[] = {"Version=", "Culture=", "PublicKeyToken="};
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        if (name[i] == ',') {
            size_t j = i + 1;
            while (j < name.size() && name[j] == ' ') ++j;
            std::string_view rest = name.substr(j);
            bool detail = std::any_of(std::begin(DETAILS), std::end(DETAILS),
                                      [&](std::string_view d) { return rest.starts_with(d); });
            if (detail) {
                i = name.find_first_of(",]", j);
                if (i == std::string_view::npos) i = name.size();
                continue;
            }
        }
        out += name[i++];
    }
    return out;
}

std::string_view SimpleLibraryName(std::string_view library) {
    // Without a comma, find gives npos and substr keeps the whole text. The result is a view into
    // the caller's characters and must not outlive them.
    std::string_view name = library.substr(0, library.find(','));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return name;
}

}  // namespace Nrbf
