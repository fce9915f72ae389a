#include "tone/system_beep.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace korvane {

namespace {
// Beep blocks for the whole length it is given, so it is sounded in short
// slices: a replacement or the window's closing then stops it soon.
constexpr DWORD slice_ms = 200;
constexpr DWORD min_frequency = 37; // the lowest Beep accepts
} // namespace

struct SystemBeep::Worker {
    ~Worker()
    {
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

SystemBeep::SystemBeep() = default;

SystemBeep::~SystemBeep()
{
    stop();
    worker_.reset(); // waits for the slice under way, and for any it replaced
}

void SystemBeep::play(int frequency_hz, qint64 duration_ms)
{
    stop();
    if (duration_ms <= 0)
        return;
    const DWORD frequency = std::max<DWORD>(min_frequency, DWORD(frequency_hz));
    // Each worker first waits for the one it replaced, so two beeps never
    // overlap, and the UI thread never waits for either.
    auto previous = std::move(worker_);
    auto worker = std::make_unique<Worker>();
    Worker *self = worker.get();
    worker->thread =
        std::thread([self, previous = std::move(previous), frequency, duration_ms]() mutable {
            if (previous) {
                previous->thread.join();
                previous.reset();
            }
            qint64 left = duration_ms;
            while (left > 0 && !self->cancelled.load()) {
                const DWORD slice = DWORD(std::min<qint64>(left, slice_ms));
                const auto started = std::chrono::steady_clock::now();
                Beep(frequency, slice);
                // Without a beep device (or under Wine) Beep returns at once:
                // the slice still takes its time, so the thread never spins.
                std::this_thread::sleep_until(started + std::chrono::milliseconds(slice));
                left -= slice;
            }
            self->done.store(true);
        });
    worker_ = std::move(worker);
}

void SystemBeep::stop()
{
    if (worker_)
        worker_->cancelled.store(true);
}

bool SystemBeep::is_playing() const
{
    return worker_ && !worker_->cancelled.load() && !worker_->done.load();
}

} // namespace korvane
