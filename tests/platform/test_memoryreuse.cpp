// The program keeps the memory it frees, within a bound: a large block freed
// and one of the same size asked for next find pages that are mapped
// already, and what goes beyond the bound goes back to the system, from the
// main heap and the worker threads' alike.
//
// A program of its own: the settings hold for the whole process, and no
// other test may leave free memory behind that would serve these blocks.

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/MemoryReuse.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool OwnAllocator = true;
#else
constexpr bool OwnAllocator = false;
#endif

constexpr std::size_t MiB = std::size_t(1) << 20;

// Set up before any test: fresh pages are counted one by one, also where
// the machine hands out huge pages on its own.
const bool Prepared = [] {
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    KeepFreedMemoryForReuse();
    return true;
}();

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The pages that filling a new block of bytes faults in.
long FreshPagesOfANewBlock(std::size_t bytes)
{
    const long before = MinorFaults();
    std::vector<char> block(bytes, 2);
    const long faults = MinorFaults() - before;
    EXPECT_EQ(block[bytes - 1], 2);
    return faults;
}

// What the heaps hold from the system, in all arenas.
std::size_t HeapBytes()
{
    return mallinfo2().arena;
}

// The arenas the threads allocate from.
int Arenas()
{
    char *text = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char *at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(text);
    return count;
}

// Blocks of a mebibyte, each touched, freed when the object goes. The list
// of them is made first, below them in the heap: a small block still in use
// above a free end keeps it from going back.
class TBlocks
{
public:
    explicit TBlocks(std::size_t bytes) { m_blocks.reserve(bytes / MiB); }

    void Fill()
    {
        while (m_blocks.size() < m_blocks.capacity()) {
            m_blocks.push_back(std::make_unique<char[]>(MiB));
            std::memset(m_blocks.back().get(), 1, MiB);
        }
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
};

} // namespace

TEST(MemoryReuse, ALargeBlockFreedServesTheNextWithoutFreshPages)
{
    if (OwnAllocator)
        GTEST_SKIP() << "the sanitizers' allocators keep memory by their own rules";
    ASSERT_TRUE(Prepared);
    // A view's back buffer of 1920 x 1080 pixels, then the next view's:
    // 2,025 pages of 4 KiB, each a fault when fresh.
    constexpr std::size_t Bytes = 1920 * 1080 * 4;
    ASSERT_GT(FreshPagesOfANewBlock(Bytes), 1000) << "the first is fresh";
    EXPECT_LT(FreshPagesOfANewBlock(Bytes), 50);
    // A block larger than what is kept goes back when it is freed, and the
    // next one of its size is fresh again.
    constexpr std::size_t Large = FreedMemoryKept + 8 * MiB;
    FreshPagesOfANewBlock(Large);
    EXPECT_GT(FreshPagesOfANewBlock(Large), long(Large / 4096 / 2));
}

// The peak of a large import, in blocks the heap serves, goes back once it
// is freed: what stays is within the bound.
TEST(MemoryReuse, WhatIsFreedBeyondTheBoundGoesBack)
{
    if (OwnAllocator)
        GTEST_SKIP() << "the sanitizers' allocators keep memory by their own rules";
    ASSERT_TRUE(Prepared);
    const std::size_t before = HeapBytes();
    {
        TBlocks peak(256 * MiB);
        peak.Fill();
        ASSERT_GE(HeapBytes(), 256 * MiB);
    }
    EXPECT_LE(HeapBytes(), before + FreedMemoryKept);
}

// Worker threads, several at once, each with a peak of its own: they share
// the few arenas, and each arena gives back what goes beyond the bound.
TEST(MemoryReuse, WorkerThreadsKeepNoMoreThanTheBoundInFewArenas)
{
    if (OwnAllocator)
        GTEST_SKIP() << "the sanitizers' allocators keep memory by their own rules";
    ASSERT_TRUE(Prepared);
    constexpr int Workers = 8;
    const std::size_t before = HeapBytes();
    std::barrier started(Workers + 1);
    std::barrier counted(Workers + 1);
    std::barrier allocated(Workers + 1);
    std::barrier measured(Workers + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < Workers; ++i) {
        threads.emplace_back([&] {
            TBlocks peak(48 * MiB);
            started.arrive_and_wait();
            counted.arrive_and_wait();
            peak.Fill();
            allocated.arrive_and_wait();
            measured.arrive_and_wait();
        });
    }
    // Each thread has allocated, and so taken its arena. The count is taken
    // before the peaks, not to leave the counter's own blocks above them.
    started.arrive_and_wait();
    EXPECT_LE(Arenas(), MemoryArenas);
    counted.arrive_and_wait();
    allocated.arrive_and_wait();
    EXPECT_GE(HeapBytes(), Workers * 48 * MiB);
    measured.arrive_and_wait();
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_LE(HeapBytes(), before + std::size_t(MemoryArenas) * FreedMemoryKept);
}
