// Jobs run on worker threads and come back in the order they were handed in; the thread that
// waits for one runs queued jobs itself meanwhile. Every thread runs its jobs with a context of
// its own (a compression or decoding context), made when it first needs one. Handing in and
// taking back happen on one thread, the owner's.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace varnel {

template <typename Job, typename Context>
class OrderedWorkers {
  public:
    using MakeContext = std::function<Context()>;
    using Run = std::function<void(Job&, Context&)>;

    OrderedWorkers(unsigned threads, MakeContext makeContext, Run run)
        : makeContext_(std::move(makeContext)), run_(std::move(run)) {
        for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
            threads_.emplace_back([this] { Work(); });
        }
    }
    // Stops the workers; the jobs in flight are dropped.
    ~OrderedWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workReady_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    std::size_t Threads() const { return threads_.size(); }
    // Jobs handed in and not yet taken back.
    std::size_t InFlight() const { return inOrder_.size(); }

    void Submit(std::shared_ptr<Job> job) {
        auto entry = std::make_shared<Entry>();
        entry->job = std::move(job);
        {
            std::lock_guard lock(mutex_);
            inOrder_.push_back(entry);
            queue_.push_back(entry);
        }
        workReady_.notify_one();
    }

    // The oldest job in flight once it has run, left in flight; with `wait` false, nothing when
    // it has not run yet. Nothing when none is in flight. What its run raised is raised here.
    std::shared_ptr<Job> Front(bool wait = true) {
        std::unique_lock lock(mutex_);
        if (inOrder_.empty()) {
            return nullptr;
        }
        while (wait && !inOrder_.front()->done) {
            if (queue_.empty()) {
                jobDone_.wait(lock);
            } else {
                RunQueued(lock, ownContext_);
            }
        }
        const Entry& front = *inOrder_.front();
        if (!front.done) {
            return nullptr;
        }
        if (front.error) {
            std::rethrow_exception(front.error);
        }
        return front.job;
    }
    // Takes the oldest job out of the flight (after Front returned it).
    void PopFront() {
        std::lock_guard lock(mutex_);
        inOrder_.pop_front();
    }
    // Waits for every job in flight and takes them all back, in order, as they are.
    std::vector<std::shared_ptr<Job>> Drain() {
        std::unique_lock lock(mutex_);
        while (!queue_.empty()) {
            RunQueued(lock, ownContext_);
        }
        jobDone_.wait(lock, [this] {
            for (const auto& entry : inOrder_) {
                if (!entry->done) {
                    return false;
                }
            }
            return true;
        });
        std::vector<std::shared_ptr<Job>> jobs;
        for (const auto& entry : inOrder_) {
            jobs.push_back(entry->job);
        }
        inOrder_.clear();
        return jobs;
    }

  private:
    struct Entry {
        std::shared_ptr<Job> job;
        std::exception_ptr error;
        bool done = false;
    };

    void Work() {
        std::optional<Context> context;
        std::unique_lock lock(mutex_);
        for (;;) {
            workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            RunQueued(lock, context);
        }
    }

    // Runs the first queued job with the lock released.
    void RunQueued(std::unique_lock<std::mutex>& lock, std::optional<Context>& context) {
        const std::shared_ptr<Entry> entry = queue_.front();
        queue_.pop_front();
        lock.unlock();
        try {
            if (!context) {
                context.emplace(makeContext_());
            }
            run_(*entry->job, *context);
        } catch (...) {
            entry->error = std::current_exception();
        }
        lock.lock();
        entry->done = true;
        jobDone_.notify_all();
    }

    MakeContext makeContext_;
    Run run_;
    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable jobDone_;
    std::deque<std::shared_ptr<Entry>> inOrder_;  // handed in, not taken back; in order
    std::deque<std::shared_ptr<Entry>> queue_;    // waiting to run
    std::optional<Context> ownContext_;           // the owner's, for the jobs it runs itself
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace varnel
