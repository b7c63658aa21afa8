#pragma once
// A file written through a stream that keeps the reason of its first failed write, so a full
// disk or a device that refuses bytes can be told as such once the writing is done.

#include <streambuf>
#include <string>

class OutputFile : public std::streambuf {
  public:
    OutputFile() = default;
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates `path`; false, with the reason in Error(), when it cannot.
    bool Open(const std::string& path);
    // Writes what is buffered and closes the file; 0 when every byte reached it, else the
    // errno of the first failure.
    int Close();
    int Error() const { return error_; }

  protected:
    int_type overflow(int_type ch) override;
    int sync() override;

  private:
    void Flush();

    int fd_ = -1;
    int error_ = 0;
    char buffer_[8192];
};
