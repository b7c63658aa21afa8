#include "entries/kxsim/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// A failure to write is told by Close; a file dropped without it needs telling no more.
OutputFile::~OutputFile() { static_cast<void>(Close()); }

Expected<void> OutputFile::Open(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return Failure{std::strerror(error_)};
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return {};
}

Expected<void> OutputFile::Close() {
    if (fd_ >= 0) {
        Flush();
        if (close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
    }
    if (error_ != 0) return Failure{std::strerror(error_)};
    return {};
}

// After a failure the bytes are dropped: only the first reason is told.
void OutputFile::Flush() {
    const char* at = pbase();
    while (at < pptr() && error_ == 0) {
        const ssize_t n = write(fd_, at, static_cast<size_t>(pptr() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = errno;
        if (n == 0) error_ = ENOSPC;
        if (n > 0) at += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
}

OutputFile::int_type OutputFile::overflow(int_type ch) {
    Flush();
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

int OutputFile::sync() {
    Flush();
    return error_ == 0 ? 0 : -1;
}
