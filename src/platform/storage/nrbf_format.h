/*
 * Constants and small inline tests, without state of their own, that keep reader and writer agreed
 * on the same bytes. The reader chooses a parsing routine by passing a record byte to
 * IsClassRecord and IsArrayRecord, and passes a type byte through IsPrimitiveCode before casting
 * it to PrimitiveType. Both sides take the width of a value from FixedSize, the writer also to cut
 * arrays into chunks.
 */
#pragma once
// The record and type codes of MS-NRBF and the primitive sizes, shared by the
// stream writer and reader (nrbf_write.cpp, nrbf_read.cpp).

#include <cstddef>
#include <cstdint>

#include "platform/storage/nrbf.h"

namespace Nrbf::Format {

// RecordTypeEnumeration.
inline constexpr uint8_t SERIALIZED_STREAM_HEADER = 0;
inline constexpr uint8_t CLASS_WITH_ID = 1;
inline constexpr uint8_t SYSTEM_CLASS_WITH_MEMBERS = 2;
inline constexpr uint8_t CLASS_WITH_MEMBERS = 3;
inline constexpr uint8_t SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES = 4;
inline constexpr uint8_t CLASS_WITH_MEMBERS_AND_TYPES = 5;
inline constexpr uint8_t BINARY_OBJECT_STRING = 6;
inline constexpr uint8_t BINARY_ARRAY = 7;
inline constexpr uint8_t MEMBER_PRIMITIVE_TYPED = 8;
inline constexpr uint8_t MEMBER_REFERENCE = 9;
inline constexpr uint8_t OBJECT_NULL = 10;
inline constexpr uint8_t MESSAGE_END = 11;
inline constexpr uint8_t BINARY_LIBRARY = 12;
inline constexpr uint8_t OBJECT_NULL_MULTIPLE_256 = 13;
inline constexpr uint8_t OBJECT_NULL_MULTIPLE = 14;
inline constexpr uint8_t ARRAY_SINGLE_PRIMITIVE = 15;
inline constexpr uint8_t ARRAY_SINGLE_OBJECT = 16;
inline constexpr uint8_t ARRAY_SINGLE_STRING = 17;

// BinaryArrayTypeEnumeration values this implementation handles.
inline constexpr uint8_t ARRAY_SINGLE = 0;
inline constexpr uint8_t ARRAY_JAGGED = 1;

// The low 62 bits of a DateTime are its ticks; the top two hold its kind and must be masked off
// before a range check.
inline constexpr uint64_t DATETIME_TICKS_MASK = (uint64_t(1) << 62) - 1;
inline constexpr uint64_t DATETIME_MAX_TICKS = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

// Works as a range test because the class codes 1 to 5 are consecutive.
inline bool IsClassRecord(uint8_t r) {
    return r >= CLASS_WITH_ID && r <= CLASS_WITH_MEMBERS_AND_TYPES;
}
inline bool IsArrayRecord(uint8_t r) {
    return r == BINARY_ARRAY || (r >= ARRAY_SINGLE_PRIMITIVE && r <= ARRAY_SINGLE_STRING);
}

// Accepts 1 to 16 without the gap at 4, so 3 and 5 pass while 0, 4 and 17 fail.
inline bool IsPrimitiveCode(uint8_t c) {
    return c >= 1 && c <= 16 && c != 4;
}

// Wire size of a fixed-size primitive; 0 for Char and Decimal, which vary.
inline size_t FixedSize(PrimitiveType t) {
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
        // Callers have to handle 0 themselves, as it cannot serve as a width or a divisor.
        default:
            return 0;
    }
}

}  // namespace Nrbf::Format
