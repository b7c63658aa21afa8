// The copy of a program's standard output: everything goes on to the stream it copies, and the
// last bytes are kept.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/output_copy.h"

namespace {

TEST(OutputCopy, WritesThroughAndKeepsWhatWasWritten) {
    std::ostringstream target;
    OutputCopy copy(target);
    copy.Stream() << "Runtime error " << 106 << " at number input." << std::endl;
    copy.Stream().put('x');
    EXPECT_EQ(target.str(), "Runtime error 106 at number input.\nx");
    EXPECT_EQ(copy.Kept(), "Runtime error 106 at number input.\nx");
}

TEST(OutputCopy, KeepsOnlyTheLastBytesOfALongOutput) {
    std::ostringstream target;
    OutputCopy copy(target);
    std::string written;
    for (int i = 0; written.size() < 5 * OutputCopy::kKeptBytes; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        copy.Stream() << line;
        written += line;
    }
    EXPECT_EQ(target.str(), written);
    EXPECT_EQ(copy.Kept(), written.substr(written.size() - OutputCopy::kKeptBytes));
}

}  // namespace
