#pragma once
// A file written through a stream that keeps the reason of its first failed write, so a full
// disk or a device that refuses bytes can be told as such once the writing is done.

#include <streambuf>
#include <string>

#include "host/expected.h"

class OutputFile : public std::streambuf {
  public:
    OutputFile() = default;
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates `path`; the system's reason when it cannot.
    Expected<void> Open(const std::string& path);
    // Writes what is buffered and closes the file: done when every byte reached it, else the
    // reason of the first failure.
    Expected<void> Close();

  protected:
    int_type overflow(int_type ch) override;
    int sync() override;

  private:
    void Flush();

    int fd_ = -1;
    int error_ = 0;
    char buffer_[8192];
};
