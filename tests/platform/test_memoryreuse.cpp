// The program keeps the memory it frees: a large block freed and one of the
// same size asked for next find pages that are mapped already.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <vector>

#include "platform/MemoryReuse.h"

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

TEST(MemoryReuse, ALargeBlockFreedServesTheNextWithoutFreshPages)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep memory by their own rules";
#endif
    KeepFreedMemoryForReuse();
    // A view's back buffer of 1920 x 1080 pixels, then the next view's.
    constexpr size_t Bytes = 1920 * 1080 * 4;
    {
        std::vector<char> first(Bytes, 1);
        ASSERT_EQ(first[Bytes - 1], 1);
    }
    const long before = MinorFaults();
    std::vector<char> second(Bytes, 2);
    const long faults = MinorFaults() - before;
    ASSERT_EQ(second[Bytes - 1], 2);
    // 2,025 pages of 4 KiB, each a fault when fresh.
    EXPECT_LT(faults, 50);
}
