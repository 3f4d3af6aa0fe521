// Nrbf::Read: one stream into a graph, checking every length, count and id
// against the bytes that are left and the limits before it is used.

#include <algorithm>
#include <map>
#include <unordered_set>

#include "platform/storage/nrbf.h"
#include "platform/storage/nrbf_format.h"

namespace Nrbf {
namespace {

using namespace Format;

// Placeholder target of a reference whose object may come later in the stream. Run overwrites each
// one through _fixups before it returns true.
constexpr NodeId UNRESOLVED = ~NodeId(0);

// Single-use, forward-only parser. Its reading methods return false on failure, after Fail has
// stored a message, and callers pass that straight up. An object gets its NodeId as soon as its
// header is read, its contents are filled in afterwards, and references are patched when the whole
// stream has been seen.
class Reader {
public:
    // Keeps references to the graph, error and limits and a view of the bytes, so all four must
    // outlive the Reader.
    Reader(std::span<const uint8_t> bytes, Graph& g, std::string& error, const Limits& limits)
        : _in(bytes), _g(g), _error(error), _limits(limits) {}

    // Works in a fixed order: header, records up to MessageEnd, fixups, root. Bytes after
    // MessageEnd are not looked at, which lets a zero-padded buffer be read as it is. On failure
    // the graph can be left partly filled.
    bool Run() {
        _g = Graph{};
        _error.clear();
        // Most object records take nine bytes or more: a first guess, not a limit.
        const size_t expected = std::min(_limits.maxNodes, _in.size() / 9 + 1);
        // For 90 bytes of input this reserves 90 / 9 + 1 = 11 nodes, or maxNodes if that is
        // smaller.
        _g.nodes.reserve(expected);
        uint8_t type = 0;
        int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
        if (!U8(type)) return false;
        if (type != SERIALIZED_STREAM_HEADER) return Fail("no stream header");
        // headerId is read only to move past it; nothing below depends on its value.
        if (!I32(rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
        if (major != 1 || minor != 0) return Fail("unknown format version");

        for (;;) {
            if (!U8(type)) return false;
            if (type == MESSAGE_END) break;
            // Records at this level belong to no slot. Other objects reach them by object id
            // through _objects, so the NodeId is dropped.
            NodeId ignored = 0;
            if (type == BINARY_LIBRARY) {
                if (!ReadLibrary()) return false;
            } else if (IsClassRecord(type)) {
                if (!ReadClass(type, 0, false, ignored)) return false;
            } else if (IsArrayRecord(type)) {
                if (!ReadArray(type, 0, ignored)) return false;
            } else if (type == BINARY_OBJECT_STRING) {
                if (!ReadString(ignored)) return false;
            } else {
                return Fail("unexpected record type " + std::to_string(type));
            }
        }

        // References may point forwards, so they are resolved only now that every id is known. By
        // this point each owner has its finished members or items, which makes f.index valid.
        for (const Fixup& f : _fixups) {
            auto it = _objects.find(f.id);
            if (it == _objects.end()) return Fail("reference to undefined object " + std::to_string(f.id));
            Node& owner = _g.nodes[f.owner];
            if (auto* c = std::get_if<ClassNode>(&owner))
                c->members[f.index].value.node = it->second;
            else
                std::get<ArrayNode>(owner).items[f.index].node = it->second;
        }
        // The header names the root before any object exists, so the lookup has to wait until
        // here.
        auto root = _objects.find(rootId);
        if (root == _objects.end()) return Fail("root object " + std::to_string(rootId) + " is not defined");
        _g.root = root->second;
        return true;
    }

private:
    // What ClassWithId records reuse from a full class record. names and types run in parallel:
    // entry i of both describes member i, so they must keep the same length.
    struct Metadata {
        std::string name;
        std::string library;
        std::vector<std::string> names;
        std::vector<TypeInfo> types;
    };
    // One slot waiting for its target: owner is the node holding it, index its member or item
    // position, and id the object id used by the stream.
    struct Fixup {
        NodeId owner;
        size_t index;
        int32_t id;
    };

    // Keeps the first message, so an outer caller cannot hide the original cause. It returns false
    // so that it can end a return statement or an || chain. The position reported is how far
    // reading has got, usually just past the bad value.
    bool Fail(const std::string& what) {
        if (_error.empty()) _error = what + " at byte " + std::to_string(_pos);
        return false;
    }
    // Cannot wrap around, because _pos moves only after a check that the bytes are there.
    size_t Left() const { return _in.size() - _pos; }
    // Compares n with what is left instead of adding it to _pos, so a huge n cannot overflow the
    // sum.
    bool Need(size_t n) { return n <= Left() || Fail("truncated stream"); }

    bool U8(uint8_t& v) {
        if (!Need(1)) return false;
        v = _in[_pos++];
        return true;
    }
    // Builds the value by shifting, so the result does not depend on the host's byte order. Bytes
    // 10 27 00 00 (hex) give 0x2710, which is 10000. n must not exceed 8.
    bool Little(uint64_t& v, size_t n) {
        if (!Need(n)) return false;
        v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t(_in[_pos + i]) << (8 * i);
        _pos += n;
        return true;
    }
    bool I32(int32_t& v) {
        uint64_t raw = 0;
        if (!Little(raw, 4)) return false;
        v = int32_t(uint32_t(raw));
        return true;
    }
    // Reads a length or count and accepts 0 to limit inclusive. The sign is tested before the
    // cast, since a negative number would turn into a huge size_t.
    bool Count(int32_t& v, size_t limit, const char* what) {
        if (!I32(v)) return false;
        if (v < 0 || size_t(v) > limit) return Fail(std::string("bad ") + what + " " + std::to_string(v));
        return true;
    }
    // Reads a string with a 7-bit encoded length: low groups come first and a set high bit means
    // another byte follows. Bytes AC 02 (hex) give 0x2C + (2 << 7) = 300.
    bool Text(std::string& s) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = 0;
            if (!U8(b)) return false;
            // Four bytes have already supplied 28 bits. A fifth may add three more, which keeps
            // the length within a positive int32_t.
            if (i == 4 && b > 0x07) return Fail("string length out of range");
            length |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
            if (i == 4) return Fail("string length out of range");
        }
        // Both checks come before assign, so a false length neither allocates memory nor reads
        // past the input.
        if (length > _limits.maxStringBytes) return Fail("string too long");
        if (!Need(length)) return false;
        s.assign(reinterpret_cast<const char*>(_in.data() + _pos), length);
        _pos += length;
        return Copied(length);
    }
    // Bytes of names copied into the graph: ClassWithId repeats a class's
    // member names for nine bytes of input, so this is what bounds memory.
    bool Copied(size_t n) {
        _copied += n;
        return _copied <= COPY_BUDGET || Fail("stream expands too far");
    }

    // Gives a stream id the next node index and appends the node. The map entry is made from the
    // node count before Add, so Add has to append exactly at the end. Negative ids are accepted,
    // as the writer uses them for value types; zero and repeated ids are not.
    bool Define(int32_t id, Node node, NodeId& out) {
        if (id == 0) return Fail("object id 0");
        if (_g.nodes.size() >= _limits.maxNodes) return Fail("too many objects");
        if (!_objects.emplace(id, NodeId(_g.nodes.size())).second)
            return Fail("object " + std::to_string(id) + " defined twice");
        out = _g.Add(std::move(node));
        return true;
    }

    // Expects the record type byte to have been consumed by the caller. Libraries have a map of
    // their own, so their ids are not compared with object ids.
    bool ReadLibrary() {
        int32_t id = 0;
        std::string name;
        if (!I32(id) || !Text(name)) return false;
        if (id == 0) return Fail("library id 0");
        if (!_libraries.emplace(id, std::move(name)).second)
            return Fail("library " + std::to_string(id) + " defined twice");
        return true;
    }
    // A library must be defined before the first record that names it; there is no fixup for
    // libraries. The name is copied into each user, hence the charge to the budget.
    bool LibraryName(std::string& out) {
        int32_t id = 0;
        if (!I32(id)) return false;
        auto it = _libraries.find(id);
        if (it == _libraries.end()) return Fail("undefined library " + std::to_string(id));
        out = it->second;
        return Copied(out.size());
    }

    // Reads what follows a type byte: a primitive code, a class name, or a class name with a
    // library id. Strings, objects and their arrays have nothing more. The range test comes first
    // because the cast and Describe rely on a valid BinaryType.
    bool ReadTypeExtra(uint8_t binaryType, TypeInfo& t) {
        if (binaryType > uint8_t(BinaryType::PrimitiveArray)) return Fail("bad member type");
        t = {};
        t.binaryType = BinaryType(binaryType);
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: {
                uint8_t code = 0;
                if (!U8(code)) return false;
                if (!IsPrimitiveCode(code)) return Fail("bad primitive type " + std::to_string(code));
                t.primitive = PrimitiveType(code);
                return true;
            }
            case BinaryType::SystemClass:
                return Text(t.className);
            case BinaryType::Class:
                return Text(t.className) && LibraryName(t.library);
            default:
                return true;
        }
    }

    // Stores the raw bits without sign extension: an Int16 of -1 becomes 0xFFFF in v.bits, and
    // whoever uses the value must narrow it first.
    bool ReadPrimitive(PrimitiveType t, Value& v) {
        v = Value::Prim(t, 0);
        switch (t) {
            case PrimitiveType::Boolean: {
                uint8_t b = 0;
                if (!U8(b)) return false;
                if (b > 1) return Fail("bad Boolean");
                v.bits = b;
                return true;
            }
            case PrimitiveType::Char:
                return ReadChar(v.bits);
            case PrimitiveType::Decimal:
                // Decimal passes IsPrimitiveCode, so it is turned away here, when a value is
                // actually read. An empty Decimal array therefore still loads.
                return Fail("Decimal values are not supported");
            case PrimitiveType::DateTime:
                if (!Little(v.bits, 8)) return false;
                // Only the ticks are compared; v.bits keeps all eight bytes, including the kind.
                if ((v.bits & DATETIME_TICKS_MASK) > DATETIME_MAX_TICKS) return Fail("DateTime out of range");
                return true;
            default: {
                size_t size = FixedSize(t);
                if (size == 0) return Fail("bad primitive type");
                return Little(v.bits, size);
            }
        }
    }
    // One UTF-16 code unit, UTF-8 encoded: one to three bytes, no surrogates.
    bool ReadChar(uint64_t& cp) {
        uint8_t b = 0;
        if (!U8(b)) return false;
        // Continuation bytes to expect after the lead byte. The value 3 marks what one UTF-16 unit
        // cannot start with: a stray continuation byte or the lead of a four-byte sequence.
        size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        if (extra == 3) return Fail("bad Char");
        cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : (b & 0x0F);
        for (size_t i = 0; i < extra; ++i) {
            if (!U8(b)) return false;
            if ((b & 0xC0) != 0x80) return Fail("bad Char");
            // Each step makes room for six more bits. E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = cp << 6 | (b & 0x3F);
        }
        // The smallest code point that needs each length. This rejects overlong forms: C0 80
        // decodes to 0, which is below 0x80.
        static constexpr uint64_t MIN_OF_LENGTH[] = {0, 0x80, 0x800};
        if (cp < MIN_OF_LENGTH[extra] || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("bad Char");
        return true;
    }

    // A member value or array item of declared type `t`.
    bool ReadSlot(const TypeInfo& t, size_t depth, NodeId owner, size_t index, Value& v) {
        if (t.binaryType == BinaryType::Primitive) return ReadPrimitive(t.primitive, v);
        uint8_t type = 0;
        for (;;) {
            if (!U8(type)) return false;
            // Library records can stand in front of the value they belong to, as the writer puts
            // them before an inline class. They fill no slot, so reading goes on to the next
            // record.
            if (type != BINARY_LIBRARY) break;
            if (!ReadLibrary()) return false;
        }
        const BinaryType b = t.binaryType;
        const bool classSlot =
            b == BinaryType::Object || b == BinaryType::SystemClass || b == BinaryType::Class;
        v = Value::Null();
        NodeId node = 0;
        if (type == OBJECT_NULL) return true;
        if (type == MEMBER_REFERENCE) {
            int32_t id = 0;
            if (!I32(id)) return false;
            if (id == 0) return Fail("reference to object 0");
            // The slot is noted by node and index, not by address, because the vectors holding it
            // can still grow and move.
            _fixups.push_back({owner, index, id});
            v = Value::Ref(UNRESOLVED);
            return true;
        }
        if (type == MEMBER_PRIMITIVE_TYPED) {
            uint8_t code = 0;
            // A primitive that carries its own type code fits only a slot declared as Object.
            if (b != BinaryType::Object) return Fail("boxed primitive where " + Describe(t) + " expected");
            if (!U8(code)) return false;
            if (!IsPrimitiveCode(code)) return Fail("bad primitive type " + std::to_string(code));
            return ReadPrimitive(PrimitiveType(code), v);
        }
        if (type == BINARY_OBJECT_STRING) {
            if (b != BinaryType::String && b != BinaryType::Object)
                return Fail("string where " + Describe(t) + " expected");
            if (!ReadString(node)) return false;
        } else if (IsClassRecord(type)) {
            if (!classSlot) return Fail("object where " + Describe(t) + " expected");
            // An object written inside a slot is marked as a value type, which makes the writer
            // embed it again instead of sending it by reference.
            if (!ReadClass(type, depth + 1, true, node)) return false;
        } else if (IsArrayRecord(type)) {
            // Arrays are let through for class and object slots as well as for array slots; only a
            // declared string rules them out.
            if (b == BinaryType::String) return Fail("array where a string expected");
            if (!ReadArray(type, depth + 1, node)) return false;
        } else {
            return Fail("unexpected record type " + std::to_string(type));
        }
        v = Value::Ref(node);
        return true;
    }

    // The entries must stay in the numeric order of BinaryType, which is used as the index.
    static std::string Describe(const TypeInfo& t) {
        static constexpr const char* NAMES[] = {"a primitive",    "a string",         "an object",
                                                "a system class", "a class",          "an object array",
                                                "a string array", "a primitive array"};
        return NAMES[size_t(t.binaryType)];
    }

    bool ReadString(NodeId& node) {
        int32_t id = 0;
        StringNode s;
        return I32(id) && Text(s.text) && Define(id, std::move(s), node);
    }

    // Finds or reads the class's metadata, claims a node, then reads one slot per member. Inline
    // objects come back here through ReadSlot with a greater depth, so maxDepth bounds the
    // recursion.
    bool ReadClass(uint8_t type, size_t depth, bool nested, NodeId& node) {
        if (depth > _limits.maxDepth) return Fail("objects nested too deep");
        int32_t id = 0;
        if (!I32(id)) return false;
        size_t meta = 0;
        if (type == CLASS_WITH_ID) {
            int32_t metadataId = 0;
            if (!I32(metadataId)) return false;
            auto it = _metadataOf.find(metadataId);
            if (it == _metadataOf.end())
                return Fail("ClassWithId names unknown class " + std::to_string(metadataId));
            meta = it->second;
            size_t bytes = _metadata[meta].name.size() + _metadata[meta].library.size();
            for (size_t i = 0; i < _metadata[meta].names.size(); ++i)
                bytes += _metadata[meta].names[i].size() + _metadata[meta].types[i].className.size() +
                         _metadata[meta].types[i].library.size();
            // Charged before the names and types are copied into the new node below.
            if (!Copied(bytes)) return false;
        } else {
            Metadata m;
            int32_t count = 0;
            // Every member name takes at least one length byte, so a count above the bytes left
            // cannot be true and is refused before the vectors are sized.
            if (!Text(m.name) || !Count(count, std::min(_limits.maxMembers, Left()), "member count"))
                return false;
            m.names.resize(size_t(count));
            // The views point into m.names, which already has its final size. Growing it during
            // the loop would move the strings and leave the views dangling.
            std::unordered_set<std::string_view> unique;
            for (auto& name : m.names) {
                if (!Text(name)) return false;
                if (!unique.insert(name).second) return Fail("member " + name + " named twice");
            }
            m.types.resize(size_t(count));
            const bool typed =
                type == CLASS_WITH_MEMBERS_AND_TYPES || type == SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES;
            if (typed) {
                // All type bytes stand together, followed by the extra data in the same member
                // order, so they are copied out first and the extras read in a second pass.
                if (!Need(size_t(count))) return false;
                std::vector<uint8_t> binaryTypes(_in.begin() + _pos, _in.begin() + _pos + count);
                _pos += size_t(count);
                for (size_t i = 0; i < binaryTypes.size(); ++i)
                    if (!ReadTypeExtra(binaryTypes[i], m.types[i])) return false;
            }
            if (type == CLASS_WITH_MEMBERS || type == CLASS_WITH_MEMBERS_AND_TYPES) {
                if (!LibraryName(m.library)) return false;
            }
            meta = _metadata.size();
            _metadata.push_back(std::move(m));
        }
        // Claims the NodeId with an empty node before the members are read, because their fixups
        // have to name it as owner.
        if (!Define(id, ClassNode{}, node)) return false;
        // Done after Define, so a repeated id cannot replace known metadata, and before the
        // members, so an inline object of the same class can already refer to it. Only ids of full
        // records are entered.
        if (type != CLASS_WITH_ID) _metadataOf[id] = meta;

        // Built as a local because reading members can add nodes and metadata, and so move both
        // vectors. For the same reason everything is reached by index, and the result is moved
        // into its node at the end.
        ClassNode c;
        c.name = _metadata[meta].name;
        c.library = _metadata[meta].library;
        c.valueType = nested;
        const size_t count = _metadata[meta].names.size();
        c.members.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            Member m{_metadata[meta].names[i], _metadata[meta].types[i], {}};
            if (!ReadSlot(m.type, depth, node, i, m.value)) return false;
            c.members.push_back(std::move(m));
        }
        _g.nodes[node] = std::move(c);
        return true;
    }

    bool ReadArray(uint8_t type, size_t depth, NodeId& node) {
        if (depth > _limits.maxDepth) return Fail("objects nested too deep");
        int32_t id = 0, length = 0;
        ArrayNode a;
        if (!I32(id)) return false;
        // maxItems covers all arrays of the stream together: with a limit of 100 and 60 items
        // used, this array may have 40. The subtraction cannot wrap because each length is held to
        // this rest.
        const size_t itemsLeft = _limits.maxItems - _items;
        if (type == BINARY_ARRAY) {
            uint8_t arrayType = 0, binaryType = 0;
            int32_t rank = 0;
            if (!U8(arrayType) || !I32(rank)) return false;
            // Single and jagged arrays of rank 1 have the same layout, so both take the path
            // below.
            if (arrayType != ARRAY_SINGLE && arrayType != ARRAY_JAGGED)
                return Fail("unsupported array kind " + std::to_string(arrayType));
            if (rank != 1) return Fail("unsupported array rank " + std::to_string(rank));
            if (!Count(length, itemsLeft, "array length") || !U8(binaryType) ||
                !ReadTypeExtra(binaryType, a.element))
                return false;
        } else {
            if (!Count(length, itemsLeft, "array length")) return false;
            if (type == ARRAY_SINGLE_PRIMITIVE) {
                uint8_t code = 0;
                if (!U8(code)) return false;
                if (!IsPrimitiveCode(code)) return Fail("bad primitive type " + std::to_string(code));
                a.element = TypeInfo::Of(PrimitiveType(code));
            } else {
                a.element = type == ARRAY_SINGLE_STRING ? TypeInfo::String() : TypeInfo::Object();
            }
        }
        const size_t n = size_t(length);
        if (a.element.binaryType == BinaryType::Primitive) {
            // Fixed-size items must all be there; checked before allocating.
            size_t size = FixedSize(a.element.primitive);
            // A Char has no fixed size but takes at least one byte, hence the minimum of 1. A
            // thousand Int32 items need 4000 bytes.
            if (!Need(n * std::max<size_t>(size, 1))) return false;
        }
        // Other element types have no such minimum, as a five-byte record can stand for a long run
        // of nulls; for them maxItems is the bound. Counting before the items are read makes
        // nested arrays see the reduced rest.
        _items += n;
        if (!Define(id, ArrayNode{}, node)) return false;

        a.items.reserve(n);
        // One pass can add a single item or a whole run of nulls, so the loop goes by the size
        // reached.
        while (a.items.size() < n) {
            if (a.element.binaryType == BinaryType::Primitive) {
                Value v;
                if (!ReadPrimitive(a.element.primitive, v)) return false;
                a.items.push_back(v);
                continue;
            }
            // Libraries are taken here as well as in ReadSlot, because a null run may follow one
            // and ReadSlot does not accept null runs. The type byte is only peeked at, so any
            // other record is left whole.
            while (Left() > 0 && _in[_pos] == BINARY_LIBRARY) {
                ++_pos;
                if (!ReadLibrary()) return false;
            }
            if (Left() > 0 && (_in[_pos] == OBJECT_NULL_MULTIPLE_256 || _in[_pos] == OBJECT_NULL_MULTIPLE)) {
                uint8_t kind = _in[_pos++];
                int32_t nulls = 0;
                if (kind == OBJECT_NULL_MULTIPLE_256) {
                    uint8_t b = 0;
                    if (!U8(b)) return false;
                    nulls = b;
                } else if (!I32(nulls)) {
                    return false;
                }
                // A run of at least one guarantees progress. With 7 of 10 items filled, at most 3
                // nulls may follow.
                if (nulls < 1 || size_t(nulls) > n - a.items.size())
                    return Fail("null run past the array's end");
                a.items.resize(a.items.size() + size_t(nulls));
                continue;
            }
            Value v;
            // The current size is the index this item will have, since it is appended only after
            // the slot has been read.
            if (!ReadSlot(a.element, depth, node, a.items.size(), v)) return false;
            a.items.push_back(v);
        }
        _g.nodes[node] = std::move(a);
        return true;
    }

    // 16 MiB for the whole stream, counting strings read as well as names repeated. A class whose
    // names total 1000 bytes can be repeated about 16,777 times.
    static constexpr size_t COPY_BUDGET = 16 << 20;

    std::span<const uint8_t> _in;
    size_t _pos = 0;
    Graph& _g;
    std::string& _error;
    const Limits& _limits;
    // Ordered maps: ids are the stream's choice, so no hash table an input
    // could fill with colliding keys.
    std::map<int32_t, NodeId> _objects;
    std::map<int32_t, std::string> _libraries;
    std::vector<Metadata> _metadata;
    std::map<int32_t, size_t> _metadataOf;  // object id of a full class record -> its metadata
    std::vector<Fixup> _fixups;
    size_t _items = 0;
    size_t _copied = 0;
};

}  // namespace

// Clears out and error before reading. When it returns false, error says why and out should not be
// used.
bool Read(std::span<const uint8_t> bytes, Graph& out, std::string& error, const Limits& limits) {
    return Reader(bytes, out, error, limits).Run();
}

}  // namespace Nrbf
