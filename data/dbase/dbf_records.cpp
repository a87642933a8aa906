/*
 * Converts a table's header and field descriptors to their 32-byte file images and back, one value
 * at a time at fixed offsets, so that struct padding never reaches the file. The Put and Get
 * functions share those offsets, and neither side checks the values: a type or length read from a
 * file reaches the caller as it stood there.
 */
#include "data/dbase/dbf_records.h"

#include "engine/store/little_endian.h"

namespace krv {

DbfHeaderBytes PutDbfHeader(const DbfHeader& h) {
    DbfHeaderBytes b{};
    b[0] = h.version;
    b[1] = h.year;
    b[2] = h.month;
    b[3] = h.day;
    PutLE32(&b[DbfRecordsAt], h.records);
    PutLE16(&b[DbfHeaderLengthAt], h.headerLength);
    PutLE16(&b[DbfRecordLengthAt], h.recordLength);
    b[DbfLanguageAt] = h.language;
    return b;
}

DbfHeader GetDbfHeader(const DbfHeaderBytes& b) {
    DbfHeader h;
    h.version = b[0];
    h.year = b[1];
    h.month = b[2];
    h.day = b[3];
    h.records = GetLE32(&b[DbfRecordsAt]);
    h.headerLength = GetLE16(&b[DbfHeaderLengthAt]);
    h.recordLength = GetLE16(&b[DbfRecordLengthAt]);
    h.language = b[DbfLanguageAt];
    return h;
}

DbfDescriptorBytes PutDbfDescriptor(const DbfFieldDescriptor& f) {
    DbfDescriptorBytes b{};
    // A name of 11 bytes fills its place with no NUL after it, so the reading loop needs the same
    // bound.
    for (size_t i = 0; i < f.name.size() && i < DbfNameSize; ++i) b[i] = uint8_t(f.name[i]);
    b[DbfTypeAt] = uint8_t(f.type);
    b[DbfWidthAt] = f.width;
    b[DbfDecimalsAt] = f.decimals;
    return b;
}

DbfFieldDescriptor GetDbfDescriptor(const DbfDescriptorBytes& b) {
    DbfFieldDescriptor f;
    for (size_t i = 0; i < DbfNameSize && b[i]; ++i) f.name.push_back(char(b[i]));
    f.type = char(b[DbfTypeAt]);
    f.width = b[DbfWidthAt];
    f.decimals = b[DbfDecimalsAt];
    return f;
}

} // namespace krv
