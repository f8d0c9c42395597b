#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Set on the workers, and on a thread while it runs a job's pieces itself:
// a job started from within a piece runs serially.
thread_local bool t_worker = false;
thread_local bool t_inJob = false;

// More threads than this gain nothing on a view of a few thousand cells.
constexpr int MaxWidth = 8;

class TWorkers
{
public:
    TWorkers()
    {
        const int cores = int(std::thread::hardware_concurrency());
        m_count = std::clamp(cores, 1, MaxWidth) - 1;
        // Detached and never stopped: the pool lives as long as the program,
        // so that the caches the workers keep stay warm from one job to the
        // next.
        for (int i = 0; i < m_count; ++i)
            std::thread([this] { Serve(); }).detach();
    }

    int Width() const { return m_count + 1; }

    void Run(int count, const std::function<void(int)> &task)
    {
        std::lock_guard caller(m_callers);
        // Workers that wake late still hold the job, after the call
        // returned: it lives as long as they do, and by then every piece
        // is taken, so that they never reach the task.
        auto job = std::make_shared<TJob>();
        job->Task = &task;
        job->Count = count;
        {
            std::lock_guard lock(m_mutex);
            m_job = job;
            ++m_generation;
        }
        m_wake.notify_all();
        t_inJob = true;
        Work(*job);
        t_inJob = false;
        {
            // A worker that was woken but has taken no piece is not waited
            // for: on a busy machine it may not run for a while.
            std::unique_lock lock(m_mutex);
            m_finished.wait(lock, [&] { return job->Done == job->Count; });
            m_job.reset();
        }
        if (job->Error)
            std::rethrow_exception(job->Error);
    }

private:
    struct TJob
    {
        const std::function<void(int)> *Task = nullptr;
        int Count = 0;
        std::atomic<int> Next{0};
        int Done = 0; // guarded by m_mutex
        std::exception_ptr Error;
    };

    void Serve()
    {
        t_worker = true;
        unsigned long long seen = 0;
        for (;;) {
            std::shared_ptr<TJob> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_job && m_generation != seen; });
                seen = m_generation;
                job = m_job;
            }
            Work(*job);
        }
    }

    // Takes pieces until none are left.
    void Work(TJob &job)
    {
        for (;;) {
            const int piece = job.Next.fetch_add(1);
            if (piece >= job.Count)
                return;
            std::exception_ptr error;
            try {
                (*job.Task)(piece);
            } catch (...) {
                // Held until every piece is done, then raised on the caller's
                // thread: an exception must not end a worker.
                error = std::current_exception();
            }
            bool last = false;
            {
                std::lock_guard lock(m_mutex);
                if (error && !job.Error)
                    job.Error = error;
                last = ++job.Done == job.Count;
            }
            if (last)
                m_finished.notify_all();
        }
    }

    int m_count = 0;
    std::mutex m_callers; // one job at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::shared_ptr<TJob> m_job;
    unsigned long long m_generation = 0;
};

TWorkers &Workers()
{
    // Never destroyed: the workers wait on its members until the program ends.
    static TWorkers *workers = new TWorkers;
    return *workers;
}

} // namespace

int ParallelWidth()
{
    return Workers().Width();
}

void ParallelFor(int count, const std::function<void(int)> &task)
{
    if (count <= 0)
        return;
    if (count == 1 || t_worker || t_inJob || Workers().Width() < 2) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    Workers().Run(count, task);
}

bool IsParallelWorker()
{
    return t_worker;
}
