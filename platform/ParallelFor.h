#pragma once

#include <functional>

// A few threads that share out independent pieces of one job, for work the
// user waits for (a full repaint of the sheet). The calling thread takes
// pieces too; the call returns when every piece is done.

// How many pieces run at once at most: the workers and the calling thread.
int ParallelWidth();

// Runs task(0) .. task(count - 1), each exactly once, spread over the
// workers and the calling thread, and returns when all have finished. An
// exception a piece raised is raised again here once the others are done
// (the first one, if several raised). Called on a worker or from within a
// piece, the pieces run one after the other on the calling thread; jobs
// from two other threads take turns.
void ParallelFor(int count, const std::function<void(int)> &task);

// True on one of the worker threads. Caches that are not safe to share keep
// a copy per worker.
bool IsParallelWorker();

// On a worker, that worker's own T, made on its first use there and never
// destroyed (the workers live as long as the program); on any other thread,
// shared. Tag tells apart two uses of one type.
template <typename T, typename Tag = T>
T &PerWorker(T &shared)
{
    if (IsParallelWorker()) {
        thread_local T *own = new T;
        return *own;
    }
    return shared;
}
