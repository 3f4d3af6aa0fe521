/*
 * Converts between object graphs and the binary record stream of .NET's BinaryFormatter. Write
 * numbers objects as it first meets them and writes them breadth first from the root, with strings
 * and value types placed inline; its Out also tracks how large .NET's buffer would have grown.
 * Read takes the records in one pass, gives each object a node at once and notes references by id,
 * then joins them after the end marker, since a reference may precede its object. A failed Read
 * can leave a partly filled graph behind.
 */
#include "platform/nrbf.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace Nrbf {
namespace {

// RecordTypeEnumeration.
constexpr uint8_t SERIALIZED_STREAM_HEADER = 0;
constexpr uint8_t CLASS_WITH_ID = 1;
constexpr uint8_t SYSTEM_CLASS_WITH_MEMBERS = 2;
constexpr uint8_t CLASS_WITH_MEMBERS = 3;
constexpr uint8_t SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES = 4;
constexpr uint8_t CLASS_WITH_MEMBERS_AND_TYPES = 5;
constexpr uint8_t BINARY_OBJECT_STRING = 6;
constexpr uint8_t BINARY_ARRAY = 7;
constexpr uint8_t MEMBER_PRIMITIVE_TYPED = 8;
constexpr uint8_t MEMBER_REFERENCE = 9;
constexpr uint8_t OBJECT_NULL = 10;
constexpr uint8_t MESSAGE_END = 11;
constexpr uint8_t BINARY_LIBRARY = 12;
constexpr uint8_t OBJECT_NULL_MULTIPLE_256 = 13;
constexpr uint8_t OBJECT_NULL_MULTIPLE = 14;
constexpr uint8_t ARRAY_SINGLE_PRIMITIVE = 15;
constexpr uint8_t ARRAY_SINGLE_OBJECT = 16;
constexpr uint8_t ARRAY_SINGLE_STRING = 17;

// BinaryArrayTypeEnumeration values this implementation handles.
constexpr uint8_t ARRAY_SINGLE = 0;
constexpr uint8_t ARRAY_JAGGED = 1;

// A DateTime keeps its ticks in the low 62 bits; the top two hold the kind and must not take part
// in a range check.
constexpr uint64_t DATETIME_TICKS_MASK = (uint64_t(1) << 62) - 1;
constexpr uint64_t DATETIME_MAX_TICKS = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

bool IsClassRecord(uint8_t r) {
    return r >= CLASS_WITH_ID && r <= CLASS_WITH_MEMBERS_AND_TYPES;
}
bool IsArrayRecord(uint8_t r) {
    return r == BINARY_ARRAY || (r >= ARRAY_SINGLE_PRIMITIVE && r <= ARRAY_SINGLE_STRING);
}

bool IsPrimitiveCode(uint8_t c) {
    return c >= 1 && c <= 16 && c != 4;
}

// Wire size of a fixed-size primitive; 0 for Char and Decimal, which vary.
size_t FixedSize(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        default:
            return 0;
    }
}

// Covers code points up to 0xFFFF, at most three bytes, which is all a single UTF-16 unit can
// need. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The bytes written so far and the capacity a .NET MemoryStream would have
// grown to for the same sequence of writes: max(needed, 256, 2 * capacity).
class Out {
public:
    // The size of each call matters, not just the total: at capacity 256 with 200 bytes used, one
    // write of 1000 needs 1200 and the capacity becomes 1200, while single bytes would double it
    // to 512, 1024 and 2048.
    void Write(const void* p, size_t n) {
        size_t needed = _data.size() + n;
        if (needed > _capacity) _capacity = std::max({needed, size_t(256), _capacity * 2});
        auto* b = static_cast<const uint8_t*>(p);
        _data.insert(_data.end(), b, b + n);
    }
    void Byte(uint8_t b) { Write(&b, 1); }
    void Int32(int32_t v) { Little(uint32_t(v), 4); }
    // Lowest byte first, in a single Write so the buffer grows as for one value. n must not exceed
    // 8, the size of b.
    void Little(uint64_t v, size_t n) {
        uint8_t b[8];
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t(v >> (8 * i));
        Write(b, n);
    }
    // LengthPrefixedString as BinaryWriter writes it: the 7-bit length one byte
    // at a time, then the text in pieces of at most 256 bytes.
    void String(std::string_view s) {
        uint32_t n = uint32_t(s.size());
        do {
            // Seven bits at a time, lowest first, the top bit saying that more follow: 300 gives
            // AC 02. The do loop makes an empty string still write its single 0 byte.
            uint8_t b = n & 0x7F;
            n >>= 7;
            Byte(n ? b | 0x80 : b);
        } while (n);
        for (size_t at = 0; at < s.size(); at += 256)
            Write(s.data() + at, std::min<size_t>(256, s.size() - at));
    }
    // Moves the data out, so it ends this object's use. The buffer is padded with zeros up to the
    // tracked capacity, and length tells where the stream itself ends.
    Written Finish() {
        Written w;
        w.length = _data.size();
        w.buffer = std::move(_data);
        w.buffer.resize(std::max(_capacity, w.length), 0);
        return w;
    }

private:
    std::vector<uint8_t> _data;
    size_t _capacity = 0;
};

// Good for one Run, as ids, libraries and metadata are not reset. It keeps a reference to the
// graph and pointers to its class nodes, so the graph must stay unchanged and alive meanwhile.
class Writer {
public:
    explicit Writer(const Graph& g) : _g(g) {}

    Written Run() {
        _out.Byte(SERIALIZED_STREAM_HEADER);
        // The root id is 1 even if the graph has no valid root; the stream is then just the header
        // and the end marker.
        _out.Int32(1);   // root id
        _out.Int32(-1);  // no headers
        _out.Int32(1);   // format version 1.0
        _out.Int32(0);
        if (_g.root < _g.nodes.size()) {
            // The first number handed out is 1, matching the root id in the header, so this must
            // come before a library or member takes a number.
            _ids[_g.root] = _nextId++;
            _queue.emplace_back(_g.root, 1);
        }
        // WriteNode adds to the queue while an object is written, so a queued object follows the
        // one that first refers to it. Long reference chains thus cost queue entries, not stack
        // depth; only value types recurse.
        while (!_queue.empty()) {
            auto [n, id] = _queue.front();
            _queue.pop_front();
            const Node& node = _g.nodes[n];
            EnsureLibrary(LibraryOf(n));
            if (auto* c = std::get_if<ClassNode>(&node)) {
                WriteClass(*c, id);
            } else if (auto* a = std::get_if<ArrayNode>(&node)) {
                WriteArray(*a, id);
            } else {
                // Reached only when the root is a string; WriteNode writes other strings in place.
                _out.Byte(BINARY_OBJECT_STRING);
                _out.Int32(id);
                _out.String(std::get<StringNode>(node).text);
            }
        }
        _out.Byte(MESSAGE_END);
        return _out.Finish();
    }

private:
    std::string_view LibraryOf(NodeId n) const {
        if (auto* c = _g.Class(n)) return c->library;
        if (auto* a = _g.Array(n); a && a->element.binaryType == BinaryType::Class) return a->element.library;
        return {};
    }

    // Library ids come from the same counter as object ids, as in .NET.
    void EnsureLibrary(std::string_view library) {
        if (library.empty() || LibraryId(library) != 0) return;
        int32_t id = _nextId++;
        _libraries.emplace_back(std::string(library), id);
        _out.Byte(BINARY_LIBRARY);
        _out.Int32(id);
        _out.String(library);
    }
    // 0 means not yet written, which is free for that use because the counter starts at 1.
    int32_t LibraryId(std::string_view library) const {
        for (const auto& [name, id] : _libraries)
            if (name == library) return id;
        return 0;
    }

    // ClassWithId carries no member list, so two objects may share a record only if library,
    // member names, order and declared types agree. Values are not compared.
    static bool SameShape(const ClassNode& a, const ClassNode& b) {
        if (a.library != b.library || a.members.size() != b.members.size()) return false;
        for (size_t i = 0; i < a.members.size(); ++i)
            if (a.members[i].name != b.members[i].name || !(a.members[i].type == b.members[i].type))
                return false;
        return true;
    }

    // Writes what the type byte alone does not say. For a Class type EnsureLibrary must have run
    // first, or the id written would be 0.
    void WriteTypeExtra(const TypeInfo& t) {
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                _out.Byte(uint8_t(t.primitive));
                break;
            case BinaryType::SystemClass:
                _out.String(t.className);
                break;
            case BinaryType::Class:
                _out.String(t.className);
                _out.Int32(LibraryId(t.library));
                break;
            default:
                break;
        }
    }

    void WriteClass(const ClassNode& c, int32_t id) {
        // BinaryFormatter looks up the library of every non-primitive member
        // before it writes the class record, so a new library comes first.
        for (const Member& m : c.members) {
            if (m.type.binaryType == BinaryType::Primitive || m.type.binaryType == BinaryType::String)
                continue;
            if (m.value.kind == Value::Kind::Node && m.value.node < _g.nodes.size())
                EnsureLibrary(LibraryOf(m.value.node));
            if (m.type.binaryType == BinaryType::Class) EnsureLibrary(m.type.library);
        }
        auto seen = _metadata.find(c.name);
        if (seen != _metadata.end() && SameShape(*seen->second.first, c)) {
            // An object 5 of a class first written in full as object 2 becomes just the three
            // fields 1, 5, 2, followed by its values.
            _out.Byte(CLASS_WITH_ID);
            _out.Int32(id);
            _out.Int32(seen->second.second);
        } else {
            bool system = c.library.empty();
            _out.Byte(system ? SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES : CLASS_WITH_MEMBERS_AND_TYPES);
            _out.Int32(id);
            _out.String(c.name);
            _out.Int32(int32_t(c.members.size()));
            // Three passes because the format groups the fields: all names, then all type bytes,
            // then the extras.
            for (const Member& m : c.members) _out.String(m.name);
            for (const Member& m : c.members) _out.Byte(uint8_t(m.type.binaryType));
            for (const Member& m : c.members) WriteTypeExtra(m.type);
            if (!system) _out.Int32(LibraryId(c.library));
            // The first shape stays registered. An object of the same name but another shape gets
            // a full record each time and does not replace it.
            if (seen == _metadata.end()) _metadata.emplace(c.name, std::make_pair(&c, id));
        }
        for (const Member& m : c.members) WriteSlot(m.type, m.value, false);
    }

    // Picks the record by element type. Primitive items follow bare, with no record codes between
    // them, while other items go through WriteSlot, where runs of nulls are joined.
    void WriteArray(const ArrayNode& a, int32_t id) {
        const TypeInfo& e = a.element;
        auto length = int32_t(a.items.size());
        switch (e.binaryType) {
            case BinaryType::Primitive:
                _out.Byte(ARRAY_SINGLE_PRIMITIVE);
                _out.Int32(id);
                _out.Int32(length);
                _out.Byte(uint8_t(e.primitive));
                WritePrimitiveItems(a);
                return;
            case BinaryType::String:
            case BinaryType::Object:
                _out.Byte(e.binaryType == BinaryType::String ? ARRAY_SINGLE_STRING : ARRAY_SINGLE_OBJECT);
                _out.Int32(id);
                _out.Int32(length);
                break;
            default:
                // The element type names its library by id, so the library record must be out
                // before the array record begins.
                if (e.binaryType == BinaryType::Class) EnsureLibrary(e.library);
                _out.Byte(BINARY_ARRAY);
                _out.Int32(id);
                _out.Byte(ARRAY_SINGLE);
                _out.Int32(1);  // rank
                _out.Int32(length);
                _out.Byte(uint8_t(e.binaryType));
                WriteTypeExtra(e);
                break;
        }
        for (const Value& v : a.items) WriteSlot(e, v, true);
        // A run of nulls at the end has no later item to push it out.
        FlushNulls();
    }

    // BinaryFormatter copies primitive arrays out in 4 KiB chunks (bytes in one
    // piece, dates one by one); the chunks decide how the buffer grows.
    void WritePrimitiveItems(const ArrayNode& a) {
        PrimitiveType t = a.element.primitive;
        size_t size = FixedSize(t);
        if (t == PrimitiveType::DateTime || t == PrimitiveType::TimeSpan || size == 0) {
            for (const Value& v : a.items) WritePrimitive(t, v.bits);
            return;
        }
        std::vector<uint8_t> bytes;
        bytes.reserve(a.items.size() * size);
        for (const Value& v : a.items)
            for (size_t i = 0; i < size; ++i) bytes.push_back(uint8_t(v.bits >> (8 * i)));
        // Rounded down to whole items. 1500 Int32 values are 6000 bytes and go out as 4096 and
        // 1904.
        size_t chunk = t == PrimitiveType::Byte ? std::max<size_t>(bytes.size(), 1) : 4096 / size * size;
        for (size_t at = 0; at < bytes.size(); at += chunk)
            _out.Write(bytes.data() + at, std::min(chunk, bytes.size() - at));
    }

    void WritePrimitive(PrimitiveType t, uint64_t bits) {
        if (t == PrimitiveType::Boolean) {
            _out.Byte(bits ? 1 : 0);
        } else if (t == PrimitiveType::Char) {
            std::string s;
            // Half of a surrogate pair has no UTF-8 form of its own, so it turns into U+FFFD, as
            // does a value above 0xFFFF.
            AppendUtf8(s, bits < 0x10000 && (bits < 0xD800 || bits > 0xDFFF) ? uint32_t(bits) : 0xFFFD);
            _out.Write(s.data(), s.size());
        } else if (t == PrimitiveType::Decimal) {
            _out.String(std::to_string(int64_t(bits)));  // never built by this code base
        } else {
            _out.Little(bits, FixedSize(t));
        }
    }

    // A primitive slot has no record code: the reader knows its width from the declared type, so a
    // value of another kind is written as 0 to keep the following fields in place. Other slots
    // announce what they hold with a record code.
    void WriteSlot(const TypeInfo& t, const Value& v, bool inArray) {
        if (t.binaryType == BinaryType::Primitive) {
            WritePrimitive(t.primitive, v.kind == Value::Kind::Primitive ? v.bits : 0);
            return;
        }
        if (v.kind == Value::Kind::Null) {
            if (inArray)
                ++_pendingNulls;
            else
                _out.Byte(OBJECT_NULL);
            return;
        }
        // The counted nulls stand before this item, so they go out first.
        FlushNulls();
        if (v.kind == Value::Kind::Primitive) {
            // A boxed primitive in an untyped slot has to bring its own type code.
            _out.Byte(MEMBER_PRIMITIVE_TYPED);
            _out.Byte(uint8_t(v.primitive));
            WritePrimitive(v.primitive, v.bits);
        } else {
            WriteNode(v.node);
        }
    }

    void WriteReference(int32_t id) {
        _out.Byte(MEMBER_REFERENCE);
        _out.Int32(id);
    }

    // Decides how an object appears where it is used: known objects as a reference, value types
    // and new strings in full, other objects as a reference with the record queued for later.
    void WriteNode(NodeId n) {
        if (n >= _g.nodes.size()) {
            _out.Byte(OBJECT_NULL);
            return;
        }
        if (auto it = _ids.find(n); it != _ids.end()) return WriteReference(it->second);
        // A value type cannot contain itself; a graph that says so gets a reference.
        for (size_t i = 0; i < _nesting.size(); ++i)
            if (_nesting[i].first == n) return WriteReference(_nesting[i].second);

        const Node& node = _g.nodes[n];
        if (auto* c = std::get_if<ClassNode>(&node); c && c->valueType) {
            // Value types take a negative id from the shared counter: at 7 the id is -7 and the
            // counter moves to 8. It is not entered in _ids, so a second use of the node writes a
            // second copy.
            int32_t id = -_nextId++;
            _nesting.emplace_back(n, id);
            EnsureLibrary(c->library);
            WriteClass(*c, id);
            _nesting.pop_back();
        } else if (auto* s = std::get_if<StringNode>(&node)) {
            int32_t id = _nextId++;
            _ids[n] = id;
            _out.Byte(BINARY_OBJECT_STRING);
            _out.Int32(id);
            _out.String(s->text);
        } else {
            int32_t id = _nextId++;
            // Entered before the object's record exists, so a cycle back to it finds the id and
            // ends in a reference.
            _ids[n] = id;
            _queue.emplace_back(n, id);
            WriteReference(id);
        }
    }

    // One null costs 1 byte, 2 to 255 cost 2 and longer runs 5. The split at 256 is what fits in
    // the single count byte.
    void FlushNulls() {
        if (_pendingNulls == 0) return;
        if (_pendingNulls == 1) {
            _out.Byte(OBJECT_NULL);
        } else if (_pendingNulls < 256) {
            _out.Byte(OBJECT_NULL_MULTIPLE_256);
            _out.Byte(uint8_t(_pendingNulls));
        } else {
            _out.Byte(OBJECT_NULL_MULTIPLE);
            _out.Int32(int32_t(_pendingNulls));
        }
        _pendingNulls = 0;
    }

    const Graph& _g;
    Out _out;
    int32_t _nextId = 1;
    std::vector<std::pair<std::string, int32_t>> _libraries;
    // The first full record of each class name: later objects of the class
    // point at it with ClassWithId.
    std::unordered_map<std::string, std::pair<const ClassNode*, int32_t>> _metadata;
    std::unordered_map<NodeId, int32_t> _ids;  // nodes written by reference
    // Objects that have an id but no record yet.
    std::deque<std::pair<NodeId, int32_t>> _queue;
    std::vector<std::pair<NodeId, int32_t>> _nesting;  // value types being written, innermost last
    size_t _pendingNulls = 0;
};

// All bits set, so the bounds checks of Graph's accessors treat a slot not yet joined as no node.
constexpr NodeId UNRESOLVED = ~NodeId(0);

// Reads one stream. The reading methods return false once Fail has noted the reason, and callers
// pass that straight up. Counts and lengths are compared with the limits or the bytes left before
// memory is set aside for them.
class Reader {
public:
    Reader(std::span<const uint8_t> bytes, Graph& g, std::string& error, const Limits& limits)
        : _in(bytes), _g(g), _error(error), _limits(limits) {}

    bool Run() {
        _g = Graph{};
        _error.clear();
        // Most object records take nine bytes or more: a first guess, not a limit.
        const size_t expected = std::min(_limits.maxNodes, _in.size() / 9 + 1);
        _g.nodes.reserve(expected);
        uint8_t type = 0;
        int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
        if (!U8(type)) return false;
        if (type != SERIALIZED_STREAM_HEADER) return Fail("no stream header");
        if (!I32(rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
        if (major != 1 || minor != 0) return Fail("unknown format version");

        // Top-level records define libraries and objects; a reference or null here is an error.
        // Bytes after the end marker are not looked at, so the zero padding that Out::Finish adds
        // does no harm.
        for (;;) {
            if (!U8(type)) return false;
            if (type == MESSAGE_END) break;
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

        // The objects are complete by now, so each noted slot exists and its id can be looked up
        // whichever came first.
        for (const Fixup& f : _fixups) {
            auto it = _objects.find(f.id);
            if (it == _objects.end()) return Fail("reference to undefined object " + std::to_string(f.id));
            Node& owner = _g.nodes[f.owner];
            if (auto* c = std::get_if<ClassNode>(&owner))
                c->members[f.index].value.node = it->second;
            else
                std::get<ArrayNode>(owner).items[f.index].node = it->second;
        }
        auto root = _objects.find(rootId);
        if (root == _objects.end()) return Fail("root object " + std::to_string(rootId) + " is not defined");
        _g.root = root->second;
        return true;
    }

private:
    struct Metadata {
        std::string name;
        std::string library;
        std::vector<std::string> names;
        std::vector<TypeInfo> types;
    };
    // Names the slot by node and index, not by pointer, because nodes and members move in memory
    // while reading goes on.
    struct Fixup {
        NodeId owner;
        size_t index;
        int32_t id;
    };

    bool Fail(const std::string& what) {
        // The first reason stands; later calls on the way up do not overwrite it.
        if (_error.empty()) _error = what + " at byte " + std::to_string(_pos);
        return false;
    }
    size_t Left() const { return _in.size() - _pos; }
    // Comparing with what is left avoids a sum _pos + n that could wrap.
    bool Need(size_t n) { return n <= Left() || Fail("truncated stream"); }

    bool U8(uint8_t& v) {
        if (!Need(1)) return false;
        v = _in[_pos++];
        return true;
    }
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
    bool Count(int32_t& v, size_t limit, const char* what) {
        if (!I32(v)) return false;
        if (v < 0 || size_t(v) > limit) return Fail(std::string("bad ") + what + " " + std::to_string(v));
        return true;
    }
    bool Text(std::string& s) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = 0;
            if (!U8(b)) return false;
            // Four bytes give 28 bits, so the fifth may add three more: the longest length is
            // 2147483647.
            if (i == 4 && b > 0x07) return Fail("string length out of range");
            // AC 02 reads as 44 plus 2 << 7, which is 300.
            length |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
            if (i == 4) return Fail("string length out of range");
        }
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

    // Ties a stream id to the next node index, which relies on Add appending. Ids may be negative,
    // as nested value types have them, but neither 0 nor used twice.
    bool Define(int32_t id, Node node, NodeId& out) {
        if (id == 0) return Fail("object id 0");
        if (_g.nodes.size() >= _limits.maxNodes) return Fail("too many objects");
        if (!_objects.emplace(id, NodeId(_g.nodes.size())).second)
            return Fail("object " + std::to_string(id) + " defined twice");
        out = _g.Add(std::move(node));
        return true;
    }

    bool ReadLibrary() {
        int32_t id = 0;
        std::string name;
        if (!I32(id) || !Text(name)) return false;
        if (id == 0) return Fail("library id 0");
        if (!_libraries.emplace(id, std::move(name)).second)
            return Fail("library " + std::to_string(id) + " defined twice");
        return true;
    }
    bool LibraryName(std::string& out) {
        int32_t id = 0;
        if (!I32(id)) return false;
        auto it = _libraries.find(id);
        if (it == _libraries.end()) return Fail("undefined library " + std::to_string(id));
        out = it->second;
        return Copied(out.size());
    }

    bool ReadTypeExtra(uint8_t binaryType, TypeInfo& t) {
        // Tested before the cast because Describe later uses the value as an index.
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
                return Fail("Decimal values are not supported");
            case PrimitiveType::DateTime:
                if (!Little(v.bits, 8)) return false;
                // Only the ticks are compared; bits keeps the two kind bits as read.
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
        // The first byte sets the length: E2 means two more. A stray continuation byte such as 85
        // also falls to 3 and is refused.
        size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        if (extra == 3) return Fail("bad Char");
        cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : (b & 0x0F);
        for (size_t i = 0; i < extra; ++i) {
            if (!U8(b)) return false;
            if ((b & 0xC0) != 0x80) return Fail("bad Char");
            cp = cp << 6 | (b & 0x3F);
        }
        static constexpr uint64_t MIN_OF_LENGTH[] = {0, 0x80, 0x800};
        // Overlong forms are refused: C0 80 decodes to 0, which one byte would hold.
        if (cp < MIN_OF_LENGTH[extra] || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("bad Char");
        return true;
    }

    // A member value or array item of declared type `t`.
    bool ReadSlot(const TypeInfo& t, size_t depth, NodeId owner, size_t index, Value& v) {
        if (t.binaryType == BinaryType::Primitive) return ReadPrimitive(t.primitive, v);
        uint8_t type = 0;
        for (;;) {
            if (!U8(type)) return false;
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
            // Used even if the object is already known, so both directions take the same path.
            // owner is the node being read and index the slot about to be filled.
            _fixups.push_back({owner, index, id});
            v = Value::Ref(UNRESOLVED);
            return true;
        }
        if (type == MEMBER_PRIMITIVE_TYPED) {
            uint8_t code = 0;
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
            // An inline object fits only slots declared as an object or a class; type names are
            // not compared.
            if (!classSlot) return Fail("object where " + Describe(t) + " expected");
            if (!ReadClass(type, depth + 1, true, node)) return false;
        } else if (IsArrayRecord(type)) {
            if (b == BinaryType::String) return Fail("array where a string expected");
            if (!ReadArray(type, depth + 1, node)) return false;
        } else {
            return Fail("unexpected record type " + std::to_string(type));
        }
        v = Value::Ref(node);
        return true;
    }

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

    // nested tells that the record stands inside a slot instead of at top level; that is how
    // Writer places a value type, so it sets valueType. The method first finds or reads the
    // metadata, then defines the node, then reads the values.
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
            // Charged before copying. With 100 bytes of names, 167772 repeats at most fit the
            // budget of 16777216 bytes.
            size_t bytes = _metadata[meta].name.size() + _metadata[meta].library.size();
            for (size_t i = 0; i < _metadata[meta].names.size(); ++i)
                bytes += _metadata[meta].names[i].size() + _metadata[meta].types[i].className.size() +
                         _metadata[meta].types[i].library.size();
            if (!Copied(bytes)) return false;
        } else {
            Metadata m;
            int32_t count = 0;
            // Each name takes at least its length byte, so a count above the bytes left cannot be
            // met.
            if (!Text(m.name) || !Count(count, std::min(_limits.maxMembers, Left()), "member count"))
                return false;
            m.names.resize(size_t(count));
            // Holds views into m.names, which is why that vector is resized first and does not
            // grow in the loop.
            std::unordered_set<std::string_view> unique;
            for (auto& name : m.names) {
                if (!Text(name)) return false;
                if (!unique.insert(name).second) return Fail("member " + name + " named twice");
            }
            m.types.resize(size_t(count));
            const bool typed =
                type == CLASS_WITH_MEMBERS_AND_TYPES || type == SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES;
            if (typed) {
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
        // The empty node reserves the index that fixups of the members need as owner. The finished
        // class replaces it at the end; a reference into _g.nodes could not be held meanwhile, as
        // nested objects make that vector grow.
        if (!Define(id, ClassNode{}, node)) return false;
        // Registered before the members are read, since a nested value may already refer to this
        // class by id.
        if (type != CLASS_WITH_ID) _metadataOf[id] = meta;

        ClassNode c;
        c.name = _metadata[meta].name;
        c.library = _metadata[meta].library;
        c.valueType = nested;
        const size_t count = _metadata[meta].names.size();
        c.members.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            // _metadata is indexed anew on each pass and the entries copied, because a nested
            // class can add to the vector and move its contents.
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
        // _items never exceeds maxItems, as each length is checked against this remainder, so the
        // subtraction cannot wrap.
        const size_t itemsLeft = _limits.maxItems - _items;
        if (type == BINARY_ARRAY) {
            uint8_t arrayType = 0, binaryType = 0;
            int32_t rank = 0;
            if (!U8(arrayType) || !I32(rank)) return false;
            // A jagged array is stored like a single one; its items are arrays themselves.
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
            // 1000 Int32 items need 4000 bytes. Char has no fixed size but takes at least one byte
            // each.
            if (!Need(n * std::max<size_t>(size, 1))) return false;
        }
        // Counted before the items are read so that nested arrays see only what remains.
        _items += n;
        if (!Define(id, ArrayNode{}, node)) return false;

        a.items.reserve(n);
        while (a.items.size() < n) {
            if (a.element.binaryType == BinaryType::Primitive) {
                Value v;
                if (!ReadPrimitive(a.element.primitive, v)) return false;
                a.items.push_back(v);
                continue;
            }
            // The test for a null run looks at the next byte without taking it, so library records
            // have to be out of the way first.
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
                // With 7 of 10 items read, a run may hold 1 to 3. Refusing 0 makes each pass add
                // an item.
                if (nulls < 1 || size_t(nulls) > n - a.items.size())
                    return Fail("null run past the array's end");
                a.items.resize(a.items.size() + size_t(nulls));
                continue;
            }
            Value v;
            if (!ReadSlot(a.element, depth, node, a.items.size(), v)) return false;
            a.items.push_back(v);
        }
        _g.nodes[node] = std::move(a);
        return true;
    }

    // 16 MiB, shared by the strings read and the names copied over the whole stream.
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

// Copies the bit pattern instead of converting, so AsDouble gives back the same value: 1.0 is kept
// as 0x3FF0000000000000.
Value Value::Double(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return Prim(PrimitiveType::Double, bits);
}

// Uses the low 32 bits and leaves the upper half zero: 1.0f is 0x3F800000.
Value Value::Single(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return Prim(PrimitiveType::Single, bits);
}

// This accessor and the typed ones below demand the exact type and never convert: an Int32 asked
// for through AsInt64 gives nullopt.
std::optional<bool> Value::AsBool() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::Boolean) return std::nullopt;
    return bits != 0;
}
std::optional<int32_t> Value::AsInt32() const {
    if (kind != Kind::Primitive || primitive != PrimitiveType::Int32) return std::nullopt;
    // Cutting to 32 bits first restores the sign: 0xFFFFFFFF becomes -1.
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
    // The raw 64 bits, with the kind still in the top two; mask it off before using the ticks.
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
    auto low = uint32_t(bits);
    float v = 0;
    std::memcpy(&v, &low, sizeof v);
    return v;
}
std::optional<NodeId> Value::AsNode() const {
    if (kind != Kind::Node) return std::nullopt;
    return node;
}

const Member* ClassNode::Find(std::string_view memberName) const {
    for (const Member& m : members)
        if (m.name == memberName) return &m;
    return nullptr;
}

// Null for an id out of range as well as for a node of another kind, so one test covers both. The
// same holds for Array and String.
const ClassNode* Graph::Class(NodeId id) const {
    return id < nodes.size() ? std::get_if<ClassNode>(&nodes[id]) : nullptr;
}
const ArrayNode* Graph::Array(NodeId id) const {
    return id < nodes.size() ? std::get_if<ArrayNode>(&nodes[id]) : nullptr;
}
const StringNode* Graph::String(NodeId id) const {
    return id < nodes.size() ? std::get_if<StringNode>(&nodes[id]) : nullptr;
}

Written Write(const Graph& graph) {
    return Writer(graph).Run();
}

// out and error are cleared first. On false, error holds the first reason and out whatever had
// been read.
bool Read(std::span<const uint8_t> bytes, Graph& out, std::string& error, const Limits& limits) {
    return Reader(bytes, out, error, limits).Run();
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
                // Stops at the comma or bracket without taking it, so a following detail gets its
                // own test and the bracket is kept.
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
    std::string_view name = library.substr(0, library.find(','));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return name;
}

}  // namespace Nrbf
