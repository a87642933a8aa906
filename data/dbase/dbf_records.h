#pragma once
// The records of a dBase III table file: the 32-byte header, one 32-byte
// descriptor per field, the byte 0x0D, then fixed-length records of a
// deletion byte and the fields' bytes.
#include <array>
#include <cstdint>
#include <string>

namespace krv {

constexpr size_t DbfHeaderSize = 32;
constexpr size_t DbfDescriptorSize = 32;
constexpr uint8_t DbfVersion = 3; // dBase III, no memo file
constexpr uint8_t DbfDescriptorEnd = 0x0D;
constexpr uint8_t DbfDeleted = '*';
constexpr size_t DbfNameSize = 11;
constexpr uint8_t DbfLanguageCp1252 = 0x03; // the code page of the sheet's texts

struct DbfHeader {
    uint8_t version = DbfVersion;
    uint8_t year = 0; // - 1900
    uint8_t month = 0;
    uint8_t day = 0;
    uint32_t records = 0;
    uint16_t headerLength = 0; // 32 x fields + 33
    uint16_t recordLength = 0; // 1 + the field widths
    uint8_t language = DbfLanguageCp1252; // the texts' code page, for readers
};

struct DbfFieldDescriptor {
    std::string name; // at most 11 bytes
    char type = 'C';
    uint8_t width = 0;
    uint8_t decimals = 0;
};

using DbfHeaderBytes = std::array<uint8_t, DbfHeaderSize>;
using DbfDescriptorBytes = std::array<uint8_t, DbfDescriptorSize>;

// Byte offsets inside the header and a descriptor.
constexpr size_t DbfRecordsAt = 4, DbfHeaderLengthAt = 8, DbfRecordLengthAt = 10, DbfLanguageAt = 29;
constexpr size_t DbfTypeAt = 11, DbfWidthAt = 16, DbfDecimalsAt = 17;

DbfHeaderBytes PutDbfHeader(const DbfHeader& h);
DbfHeader GetDbfHeader(const DbfHeaderBytes& b);
// Every byte not named is 0; the name is NUL-padded.
DbfDescriptorBytes PutDbfDescriptor(const DbfFieldDescriptor& f);
// The name stops at the first NUL.
DbfFieldDescriptor GetDbfDescriptor(const DbfDescriptorBytes& b);

} // namespace krv
