// The database connections the server's threads share: at most a limit open at once,
// an idle one handed out again, a caller waiting while every one is in use.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Kind says what a connection is and how one is had:
//   using connection = ...;
//   static connection* open(const std::string& where);  throws when it cannot
//   static bool usable(connection*);                     false for one that was lost
//   static void close(connection*);
template <typename Kind>
class connection_pool {
public:
    using connection = typename Kind::connection;

    // The pool starts with `first`, already open (and the schema brought up to date on it).
    connection_pool(std::string where, int limit, connection* first) : where_(std::move(where)), limit_(limit)
    {
        idle_.push_back(first);
        open_ = 1;
    }
    ~connection_pool()
    {
        for (connection* c : idle_) {
            Kind::close(c);
        }
    }
    connection_pool(const connection_pool&) = delete;
    connection_pool& operator=(const connection_pool&) = delete;

    // A connection for one call, given back when the lease ends. A new one is opened
    // while fewer than the limit are; an idle one that was lost (its database
    // restarted) is opened again, so that the board serves again without a restart.
    class lease {
    public:
        explicit lease(connection_pool& pool) : pool_(pool)
        {
            std::unique_lock lock(pool.mutex_);
            pool.freed_.wait(lock, [&] { return !pool.idle_.empty() || pool.open_ < pool.limit_; });
            if (!pool.idle_.empty()) {
                c_ = pool.idle_.back();
                pool.idle_.pop_back();
            } else {
                ++pool.open_;
            }
            lock.unlock();
            if (c_ != nullptr && Kind::usable(c_)) {
                return;
            }
            if (c_ != nullptr) {
                Kind::close(c_);
                c_ = nullptr;
            }
            try {
                c_ = Kind::open(pool.where_);
            } catch (...) {
                lock.lock();
                --pool.open_;
                pool.freed_.notify_one();
                throw;
            }
        }
        ~lease()
        {
            std::lock_guard lock(pool_.mutex_);
            pool_.idle_.push_back(c_);
            pool_.freed_.notify_one();
        }
        lease(const lease&) = delete;
        lease& operator=(const lease&) = delete;
        connection* get() const { return c_; }

    private:
        connection_pool& pool_;
        connection* c_ = nullptr;
    };

private:
    std::string where_;
    int limit_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<connection*> idle_;
    int open_ = 0;
};
