/*
 * Moves bytes between callers and a block buffer when a request does not fit in what the buffer
 * has left. Output sticks at its first failure; input reports its end by returning false.
 */
#include "data/worksheet/record_stream.h"

#include <algorithm>
#include <cstring>

namespace krv {

void TRecordOutput::Spill(const uint8_t* p, size_t n) {
    while (n > 0) {
        // A buffer filled exactly stays unwritten until more bytes or a Flush() come.
        if (used_ == size_ && !Flush()) return;
        const size_t k = std::min(n, size_ - used_);
        std::memcpy(buffer_ + used_, p, k);
        used_ += k;
        p += k;
        n -= k;
    }
}

bool TRecordOutput::Flush() {
    if (failed_) {
        // Emptied even after a failure, so Room() still has space to hand out.
        used_ = 0;
        return false;
    }
    if (used_ > 0) {
        if (memory_)
            memory_->insert(memory_->end(), buffer_, buffer_ + used_);
        else if (!file_ || std::fwrite(buffer_, 1, used_, file_) != used_)
            failed_ = true;
        used_ = 0;
    }
    return !failed_;
}

bool TRecordInput::Fill() {
    // Memory input ends here, its position untouched.
    if (!file_) return false;
    pos_ = 0;
    have_ = std::fread(block_, 1, BlockSize, file_);
    return have_ > 0;
}

const uint8_t* TRecordInput::TakeAcross(size_t n) {
    if (n > TakeMax) return nullptr;
    // With 100 of 300 bytes left, copies 100, refills and copies 200.
    return Read(gathered_, n) ? gathered_ : nullptr;
}

bool TRecordInput::Read(uint8_t* dst, size_t n) {
    while (n > 0) {
        if (pos_ == have_ && !Fill()) return false;
        const size_t k = std::min(n, have_ - pos_);
        std::memcpy(dst, base_ + pos_, k);
        pos_ += k;
        dst += k;
        n -= k;
    }
    return true;
}

bool TRecordInput::Skip(size_t n) {
    while (n > 0) {
        if (pos_ == have_ && !Fill()) return false;
        const size_t k = std::min(n, have_ - pos_);
        pos_ += k;
        n -= k;
    }
    return true;
}

} // namespace krv
