// The progress line of a long generation: silent for the first second and
// when there is no terminal, rewritten in place at most four times a second,
// ended with a newline.
#include "session/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A FILE* whose text can be read back.
class MemoryStream {
public:
    MemoryStream() : file(open_memstream(&buffer, &length)) {}
    ~MemoryStream()
    {
        std::fclose(file);
        std::free(buffer);
    }
    std::FILE* get() { return file; }
    std::string text()
    {
        std::fflush(file);
        return std::string(buffer, length);
    }

private:
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* file;
};

}  // namespace

TEST(ProgressLine, ShowsLotsComponentsAndRateAfterASecondAndEndsTheLine)
{
    MemoryStream out;
    double now = 100;
    ProgressLine progress(out.get(), 4, [&] { return now; });
    now = 100.5;
    progress.lotDone(1000);
    EXPECT_EQ(out.text(), "") << "nothing in the first second";
    now = 101;
    progress.lotDone(1000);
    EXPECT_EQ(out.text(), "\r2 of 4 lots, 2000 components, 0.00 million components/s");
    now = 101.1;
    progress.lotDone(2000000);
    EXPECT_EQ(out.text().size(), 56u) << "not rewritten within a quarter second";
    now = 102;
    progress.finish();
    EXPECT_EQ(out.text(), "\r2 of 4 lots, 2000 components, 0.00 million components/s"
                          "\r3 of 4 lots, 2002000 components, 1.00 million components/s\n");
}

TEST(ProgressLine, AShorterLineCoversTheLongerOneAndNoStreamMeansSilence)
{
    EXPECT_EQ(ProgressLine::text(12, 2500, 4801, 0.5), "12 of 2500 lots, 4801 components, 0.01 million components/s");

    MemoryStream out;
    double now = 0;
    ProgressLine progress(out.get(), 10, [&] { return now; });
    now = 2;
    progress.lotDone(123456789);
    now = 20;
    progress.lotDone(0);
    const std::string text = out.text();
    const std::string second = "\r2 of 10 lots, 123456789 components, 6.17 million components/s";
    ASSERT_GT(text.size(), second.size());
    EXPECT_EQ(text.substr(text.find('\r', 1)), second + " ");

    ProgressLine silent(nullptr, 10, [&] { return now; });
    now = 100;
    silent.lotDone(5);
    silent.finish();  // nothing to write to, and no crash
}

TEST(ProgressLine, QuickRunsLeaveNoTrace)
{
    MemoryStream out;
    double now = 0;
    ProgressLine progress(out.get(), 3, [&] { return now; });
    for (int lot = 0; lot < 3; ++lot) {
        now += 0.2;
        progress.lotDone(10);
    }
    progress.finish();
    EXPECT_EQ(out.text(), "");
}
