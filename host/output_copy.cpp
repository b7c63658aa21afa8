/*
 * Records bytes under a mutex before passing them to the target buffer, so another thread can read
 * the copy while output goes on. No put area is set, so nothing written waits in this buffer.
 */
#include "host/output_copy.h"

OutputCopy::OutputCopy(std::ostream& target) : buffer_(target.rdbuf()), stream_(&buffer_) {}

std::string OutputCopy::Kept() const { return buffer_.Kept(); }

std::string OutputCopy::Buffer::Kept() const {
    std::lock_guard lock(mutex_);
    return kept_.size() > kKeptBytes ? kept_.substr(kept_.size() - kKeptBytes) : kept_;
}

void OutputCopy::Buffer::Keep(const char* bytes, size_t count) {
    std::lock_guard lock(mutex_);
    kept_.append(bytes, count);
    // Cutting only past twice the limit keeps erasing rare: 8192 bytes stay, 8193 shrink to 4096.
    if (kept_.size() > 2 * kKeptBytes) kept_.erase(0, kept_.size() - kKeptBytes);
}

OutputCopy::Buffer::int_type OutputCopy::Buffer::overflow(int_type byte) {
    // An eof argument carries no character; not_eof reports success.
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    const char c = traits_type::to_char_type(byte);
    Keep(&c, 1);
    return target_->sputc(c);
}

std::streamsize OutputCopy::Buffer::xsputn(const char* bytes, std::streamsize count) {
    Keep(bytes, static_cast<size_t>(count));
    return target_->sputn(bytes, count);
}

int OutputCopy::Buffer::sync() { return target_->pubsync(); }
