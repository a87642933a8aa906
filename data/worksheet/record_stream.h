#pragma once
// The byte streams under every file format: buffered output to a file or to
// memory, and block input from a file or from memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace krv {

// Record output through a 16,383-byte buffer, to a file or to memory.
class TRecordOutput {
public:
    explicit TRecordOutput(std::FILE* file) : file_(file) {}
    // Through the caller's buffer of size bytes (at least 16,383), which
    // outlives the output: a large one spares an unbuffered file a copy.
    TRecordOutput(std::FILE* file, uint8_t* buffer, size_t size) : file_(file), buffer_(buffer), size_(size) {}
    explicit TRecordOutput(std::vector<uint8_t>& memory) : memory_(&memory) {}
    ~TRecordOutput() { Flush(); }
    void Bytes(const uint8_t* p, size_t n) {
        if (n <= size_ - used_) {
            if (n) std::memcpy(buffer_ + used_, p, n);
            used_ += n;
        } else {
            Spill(p, n);
        }
    }
    void Record(uint16_t opcode, const uint8_t* data, size_t n) {
        const uint8_t header[4] = {uint8_t(opcode), uint8_t(opcode >> 8), uint8_t(n), uint8_t(n >> 8)};
        Bytes(header, 4);
        Bytes(data, n);
    }
    // Room for the next n bytes (at most 16,383) in the buffer, written
    // out first when they do not fit; Advance(n) keeps what was put there.
    // Records made in place are never copied.
    uint8_t* Room(size_t n) {
        if (n > size_ - used_) Flush();
        return buffer_ + used_;
    }
    void Advance(size_t n) { used_ += n; }
    // Writes out the buffer; false once any write failed.
    bool Flush();
    bool Failed() const { return failed_; }

private:
    // Bytes that do not fit: the buffer is filled, written out and refilled.
    void Spill(const uint8_t* p, size_t n);
    static constexpr size_t BufferSize = 16383;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t>* memory_ = nullptr;
    uint8_t own_[BufferSize];
    uint8_t* buffer_ = own_;
    size_t size_ = BufferSize;
    size_t used_ = 0;
    bool failed_ = false;
};

// Record input in 64 KB blocks, from a file or from memory: a read of the
// system per 8 KB cost a small sheet's open more than its records.
class TRecordInput {
public:
    explicit TRecordInput(std::FILE* file) : file_(file), base_(block_) {}
    // Memory is one block, never refilled.
    TRecordInput(const uint8_t* data, size_t size) : base_(data), have_(size) {}
    // The most bytes Take hands out at once.
    static constexpr size_t TakeMax = 512;
    // The next n (at most TakeMax) bytes where they stand: in the block, or
    // gathered when they cross its end; valid until the next call. nullptr
    // when the input ends first (what could be read is consumed).
    const uint8_t* Take(size_t n) {
        if (n <= TakeMax && have_ - pos_ >= n) {
            pos_ += n;
            return base_ + pos_ - n;
        }
        return TakeAcross(n);
    }
    // The bytes of the block not yet taken, n of them, without a read:
    // records that lie whole in them are read in place and passed over with
    // Pass.
    const uint8_t* Ahead(size_t& n) const {
        n = have_ - pos_;
        return base_ + pos_;
    }
    void Pass(size_t n) { pos_ += n; }
    // False when the input ends first (what could be read is consumed).
    bool Read(uint8_t* dst, size_t n);
    bool Skip(size_t n);
    // True when no byte is left.
    bool AtEnd() { return pos_ == have_ && !Fill(); }

private:
    const uint8_t* TakeAcross(size_t n);
    bool Fill();
    static constexpr size_t BlockSize = size_t(1) << 16;
    std::FILE* file_ = nullptr;
    const uint8_t* base_ = nullptr; // the block, or the memory
    size_t pos_ = 0, have_ = 0;
    uint8_t block_[BlockSize + 1];
    uint8_t gathered_[TakeMax];
};

} // namespace krv
