#include "entries/kxsim/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
}

int OutputFile::Close() {
    if (fd_ < 0) return error_;
    Flush();
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_;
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
