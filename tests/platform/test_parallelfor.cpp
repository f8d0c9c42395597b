#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ParallelFor.h"

TEST(ParallelFor, EveryPieceRunsExactlyOnce)
{
    EXPECT_GE(ParallelWidth(), 1);
    EXPECT_FALSE(IsParallelWorker());
    for (const int count : {0, 1, 2, 7, 100}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        for (int round = 0; round < 20; ++round)
            ParallelFor(count, [&](int i) { ++runs[size_t(i)]; });
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(runs[size_t(i)], 20) << count << " pieces, piece " << i;
    }
}

TEST(ParallelFor, AnExceptionReachesTheCallerOnceEveryPieceIsDone)
{
    std::atomic<int> finished = 0;
    const auto job = [&](int i) {
        if (i == 3)
            throw std::runtime_error("piece 3");
        ++finished;
    };
    EXPECT_THROW(ParallelFor(16, job), std::runtime_error);
    EXPECT_EQ(finished, 15);
    // The workers are still there for the next job.
    finished = 0;
    ParallelFor(16, [&](int) { ++finished; });
    EXPECT_EQ(finished, 16);
}

TEST(ParallelFor, AJobStartedWithinAPieceRunsOnItsThread)
{
    std::vector<std::atomic<int>> runs(64);
    ParallelFor(8, [&](int outer) { ParallelFor(8, [&](int inner) { ++runs[size_t(outer * 8 + inner)]; }); });
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i], 1) << i;
}

TEST(ParallelFor, PerWorkerGivesEachWorkerItsOwnCopyOfEachUse)
{
    struct TOther;
    int shared = 0;
    EXPECT_EQ(&PerWorker(shared), &shared) << "the calling thread uses the shared one";
    std::atomic<int> aliased = 0;
    std::atomic<int> onWorkers = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ParallelFor(64, [&](int) {
        if (!IsParallelWorker()) {
            // The calling thread leaves pieces to the workers for a while.
            while (ParallelWidth() > 1 && onWorkers == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            return;
        }
        ++onWorkers;
        int &own = PerWorker(shared);
        int &other = PerWorker<int, TOther>(shared);
        if (&own == &shared || &own == &other)
            ++aliased;
    });
    EXPECT_EQ(aliased, 0);
    if (ParallelWidth() > 1) {
        EXPECT_GT(onWorkers, 0);
    }
}
