#pragma once
// A FIFO for tests of "never waits on a FIFO": should the code under test
// block on it after all, a thread opens its other end once the deadline has
// passed (again and again, for code that tries more than once), so that the
// test fails on Fired() instead of hanging.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace krv::test {

class TFifoWatchdog {
public:
    explicit TFifoWatchdog(std::string path, std::chrono::milliseconds deadline = std::chrono::seconds(3))
        : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        EXPECT_TRUE(made_) << path_;
        worker_ = std::thread([this, deadline] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_.wait_for(lock, deadline, [this] { return stopping_; })) return;
            while (!stopping_) {
                // Read and write at once: frees a reader and a writer alike.
                const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) {
                    fired_ = true;
                    ::close(fd);
                }
                stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; });
            }
        });
    }
    ~TFifoWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        worker_.join();
        if (made_) ::unlink(path_.c_str());
    }
    TFifoWatchdog(const TFifoWatchdog&) = delete;
    TFifoWatchdog& operator=(const TFifoWatchdog&) = delete;

    const std::string& Path() const { return path_; }
    // True once the code under test had to be freed.
    bool Fired() const { return fired_; }

private:
    std::string path_;
    bool made_ = false;
    std::atomic<bool> fired_{false};
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable stop_;
    std::thread worker_;
};

} // namespace krv::test
