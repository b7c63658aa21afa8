#pragma once
// A stream that writes through to another and keeps a copy of its last bytes: what a program
// writes to standard output (its run-time error report) still goes there, and the window can
// show it when the program ends.

#include <cstddef>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

class OutputCopy {
  public:
    // How much of the end of the output is kept.
    static constexpr size_t kKeptBytes = 4096;

    // Writes through to `target`, which must outlive this.
    explicit OutputCopy(std::ostream& target);

    std::ostream& Stream() { return stream_; }
    // The last kKeptBytes written, or all of them; any thread may ask.
    std::string Kept() const;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(std::streambuf* target) : target_(target) {}
        std::string Kept() const;

      protected:
        int_type overflow(int_type byte) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override;

      private:
        void Keep(const char* bytes, size_t count);

        std::streambuf* target_;
        mutable std::mutex mutex_;
        std::string kept_;  // the last bytes, up to twice kKeptBytes before it is cut
    };

    Buffer buffer_;
    std::ostream stream_;
};
