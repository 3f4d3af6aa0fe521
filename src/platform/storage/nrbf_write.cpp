// Nrbf::Write: the bytes BinaryFormatter emits for a graph, in its order of
// records and ids, padded as MemoryStream.GetBuffer() gives them.

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/storage/nrbf.h"
#include "platform/storage/nrbf_format.h"

namespace Nrbf {
namespace {

using namespace Format;

// Handles code points up to 0xFFFF, the range of one UTF-16 unit: 0x20AC becomes E2 82 AC.
// ReadChar is the inverse.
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
    // How the bytes are split into calls changes the final capacity. 300 bytes in one call on an
    // empty buffer give 300; one byte and then 299 give 256 and then 512. Merging or splitting
    // calls elsewhere therefore changes the padding of the output.
    void Write(const void* p, size_t n) {
        size_t needed = _data.size() + n;
        if (needed > _capacity) _capacity = std::max({needed, size_t(256), _capacity * 2});
        auto* b = static_cast<const uint8_t*>(p);
        _data.insert(_data.end(), b, b + n);
    }
    void Byte(uint8_t b) { Write(&b, 1); }
    void Int32(int32_t v) { Little(uint32_t(v), 4); }
    // Low byte first, in a single Write. n may be at most 8, the size of the local buffer.
    void Little(uint64_t v, size_t n) {
        uint8_t b[8];
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t(v >> (8 * i));
        Write(b, n);
    }
    // LengthPrefixedString as BinaryWriter writes it: the 7-bit length one byte
    // at a time, then the text in pieces of at most 256 bytes.
    void String(std::string_view s) {
        uint32_t n = uint32_t(s.size());
        // Runs at least once, so an empty string still gets its zero length byte. A length of 300
        // gives AC 02 (hex).
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            Byte(n ? b | 0x80 : b);
        } while (n);
        for (size_t at = 0; at < s.size(); at += 256)
            Write(s.data() + at, std::min<size_t>(256, s.size() - at));
    }
    // Moves the bytes out, so it must be the last call. length is the real size; the rest of
    // buffer up to the capacity is zeros.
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

// Walks the graph from its root. Objects met by reference get an id at once and wait in _queue for
// their own record, while strings and value types are written in place. Ids are handed out in the
// order things are met, so reordering any step changes the output.
class Writer {
public:
    explicit Writer(const Graph& g) : _g(g) {}

    // The root id in the header is a fixed 1, which holds because _nextId starts at 1 and the root
    // takes the first id. A root index outside the graph leaves just the header and MessageEnd.
    Written Run() {
        _out.Byte(SERIALIZED_STREAM_HEADER);
        _out.Int32(1);   // root id
        _out.Int32(-1);  // no headers
        _out.Int32(1);   // format version 1.0
        _out.Int32(0);
        if (_g.root < _g.nodes.size()) {
            // Entered before anything is written, so that a member pointing back to the root
            // becomes a reference.
            _ids[_g.root] = _nextId++;
            _queue.emplace_back(_g.root, 1);
        }
        while (!_queue.empty()) {
            auto [n, id] = _queue.front();
            _queue.pop_front();
            const Node& node = _g.nodes[n];
            // The library record has to come before the record that uses its id.
            EnsureLibrary(LibraryOf(n));
            if (auto* c = std::get_if<ClassNode>(&node)) {
                WriteClass(*c, id);
            } else if (auto* a = std::get_if<ArrayNode>(&node)) {
                WriteArray(*a, id);
            } else {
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
    // Returns 0 for a library not yet written; real ids start at 1.
    int32_t LibraryId(std::string_view library) const {
        for (const auto& [name, id] : _libraries)
            if (name == library) return id;
        return 0;
    }

    // Tells whether two objects can share one class record: same library and the same members and
    // types in the same order. The class name is not compared, since the caller has already
    // matched it by key.
    static bool SameShape(const ClassNode& a, const ClassNode& b) {
        if (a.library != b.library || a.members.size() != b.members.size()) return false;
        for (size_t i = 0; i < a.members.size(); ++i)
            if (a.members[i].name != b.members[i].name || !(a.members[i].type == b.members[i].type))
                return false;
        return true;
    }

    // Counterpart of ReadTypeExtra. For a class the library must already have been written, or its
    // id would come out as 0.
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
            // The library of the actual value goes before that of the declared type, which settles
            // which of the two gets the lower id.
            if (m.value.kind == Value::Kind::Node && m.value.node < _g.nodes.size())
                EnsureLibrary(LibraryOf(m.value.node));
            if (m.type.binaryType == BinaryType::Class) EnsureLibrary(m.type.library);
        }
        auto seen = _metadata.find(c.name);
        if (seen != _metadata.end() && SameShape(*seen->second.first, c)) {
            _out.Byte(CLASS_WITH_ID);
            _out.Int32(id);
            _out.Int32(seen->second.second);
        } else {
            bool system = c.library.empty();
            _out.Byte(system ? SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES : CLASS_WITH_MEMBERS_AND_TYPES);
            _out.Int32(id);
            _out.String(c.name);
            _out.Int32(int32_t(c.members.size()));
            for (const Member& m : c.members) _out.String(m.name);
            for (const Member& m : c.members) _out.Byte(uint8_t(m.type.binaryType));
            for (const Member& m : c.members) WriteTypeExtra(m.type);
            if (!system) _out.Int32(LibraryId(c.library));
            // Only the first shape of a name is kept. Objects with shapes A, B, B, A are written
            // as three full records and then one ClassWithId. The entry is made before the
            // members, so an embedded object of the same class can use it.
            if (seen == _metadata.end()) _metadata.emplace(c.name, std::make_pair(&c, id));
        }
        for (const Member& m : c.members) WriteSlot(m.type, m.value, false);
    }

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
                // Must come before the record starts, as WriteTypeExtra below can only name the
                // library by id.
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
        // Nulls at the end of the array have no later value to push them out. The count must also
        // be back at 0 before the next record.
        FlushNulls();
    }

    // BinaryFormatter copies primitive arrays out in 4 KiB chunks (bytes in one
    // piece, dates one by one); the chunks decide how the buffer grows.
    void WritePrimitiveItems(const ArrayNode& a) {
        PrimitiveType t = a.element.primitive;
        size_t size = FixedSize(t);
        // Char has size 0 here and so also goes out one item at a time.
        if (t == PrimitiveType::DateTime || t == PrimitiveType::TimeSpan || size == 0) {
            for (const Value& v : a.items) WritePrimitive(t, v.bits);
            return;
        }
        std::vector<uint8_t> bytes;
        bytes.reserve(a.items.size() * size);
        for (const Value& v : a.items)
            for (size_t i = 0; i < size; ++i) bytes.push_back(uint8_t(v.bits >> (8 * i)));
        // The largest whole number of items that fits in 4096 bytes: 1500 Int32 items go out as
        // 4096 and 1904 bytes. The minimum of 1 keeps the chunk above zero for an empty byte
        // array.
        size_t chunk = t == PrimitiveType::Byte ? std::max<size_t>(bytes.size(), 1) : 4096 / size * size;
        for (size_t at = 0; at < bytes.size(); at += chunk)
            _out.Write(bytes.data() + at, std::min(chunk, bytes.size() - at));
    }

    void WritePrimitive(PrimitiveType t, uint64_t bits) {
        if (t == PrimitiveType::Boolean) {
            _out.Byte(bits ? 1 : 0);
        } else if (t == PrimitiveType::Char) {
            std::string s;
            // Surrogates and values above 0xFFFF become U+FFFD, because ReadChar would refuse a
            // surrogate.
            AppendUtf8(s, bits < 0x10000 && (bits < 0xD800 || bits > 0xDFFF) ? uint32_t(bits) : 0xFFFD);
            _out.Write(s.data(), s.size());
        } else if (t == PrimitiveType::Decimal) {
            _out.String(std::to_string(int64_t(bits)));  // never built by this code base
        } else {
            _out.Little(bits, FixedSize(t));
        }
    }

    // Counterpart of ReadSlot. A primitive slot gets bare bytes, and a value of another kind found
    // there is written as zero so that the layout holds. Nulls in arrays are counted instead of
    // written, so that a run can become one record.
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
        // The nulls counted so far stand before this value, so they have to be written first.
        FlushNulls();
        if (v.kind == Value::Kind::Primitive) {
            _out.Byte(MEMBER_PRIMITIVE_TYPED);
            // The type code comes from the value, as the slot's declared type does not give it.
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

    // Chooses between null, a reference, an inline value type, an inline string, and a reference
    // to an object queued for later. A node index outside the graph is written as null.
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
            // Value types take a number from the shared counter but use it negated: with the
            // counter at 5 the id is -5 and the next object gets 6. The id is not put in _ids, so
            // the next use writes the value in full again.
            int32_t id = -_nextId++;
            _nesting.emplace_back(n, id);
            EnsureLibrary(c->library);
            WriteClass(*c, id);
            _nesting.pop_back();
        } else if (auto* s = std::get_if<StringNode>(&node)) {
            int32_t id = _nextId++;
            // A string is written in full where it is first met; later uses of the same node
            // become references.
            _ids[n] = id;
            _out.Byte(BINARY_OBJECT_STRING);
            _out.Int32(id);
            _out.String(s->text);
        } else {
            int32_t id = _nextId++;
            _ids[n] = id;
            // Queued instead of written here, so a long chain of linked objects does not deepen
            // the recursion.
            _queue.emplace_back(n, id);
            WriteReference(id);
        }
    }

    // Picks the record by run length: 1 null takes one byte, 2 to 255 take two bytes, and 256 or
    // more take five.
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
    std::deque<std::pair<NodeId, int32_t>> _queue;
    std::vector<std::pair<NodeId, int32_t>> _nesting;  // value types being written, innermost last
    // Above zero only while WriteArray goes through its items; members write their nulls directly.
    size_t _pendingNulls = 0;
};

}  // namespace

// The Writer keeps pointers to class nodes inside graph, so the graph must not change while this
// runs.
Written Write(const Graph& graph) {
    return Writer(graph).Run();
}

}  // namespace Nrbf
