#pragma once

#include <QtGlobal>

#include <memory>

namespace korvane {

// The Windows system beep, sounded on a thread of its own so that the window
// never waits on a tone. Built on Windows only (system_beep_windows.cpp).
class SystemBeep {
public:
    SystemBeep();
    ~SystemBeep();
    SystemBeep(const SystemBeep &) = delete;
    SystemBeep &operator=(const SystemBeep &) = delete;

    // Replaces a beep under way.
    void play(int frequency_hz, qint64 duration_ms);
    void stop();
    bool is_playing() const;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace korvane
