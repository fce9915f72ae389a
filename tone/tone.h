#pragma once

#include "tone/tone_mix.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace korvane {

class SystemBeep;

// Plays the alert tone without blocking the window. A new tone replaces the
// one under way on the same running output, so it is heard at once. Without
// an audio device, or without its audio module, it falls back to the
// desktop's beep; it never reports an error.
class ToneGenerator : public QObject {
    Q_OBJECT
public:
    // `desktop_beep` is the fallback, run on the generator's thread: the
    // desktop's beep belongs to the window's toolkit, which hands it in.
    // `audio_module` lists where the audio module (tone/audio_module.h) may
    // be, the first that loads is taken; it is looked for at the first tone.
    // The Windows tone is the system beep and needs none.
    ToneGenerator(std::function<void()> desktop_beep, QStringList audio_module,
                  QObject *parent = nullptr);
    ~ToneGenerator() override;

    void play(qint64 frequency_hz, qint64 duration_ms);
    // Silences the tone under way at once, with the short fade of a
    // replaced tone.
    void stop();
    bool is_playing() const;

signals:
    // To the player on the audio thread, and back from it.
    void play_requested(qint64 frequency_hz, qint64 duration_ms, QPrivateSignal);
    void stop_requested(QPrivateSignal);
    void beep_needed();

private:
    // The fallback, on the generator's thread.
    void desktop_beep();

    std::function<void()> desktop_beep_;
    QStringList audio_module_;
#ifdef Q_OS_WIN
    std::unique_ptr<SystemBeep> beeper_;
#else
    // The output lives on a thread of its own, with the player that owns it
    // and the module it comes from (deleted there as the thread ends).
    QThread *audio_thread_ = nullptr;
    // Set at once by play and stop, and by the player as the output comes
    // and goes.
    std::shared_ptr<std::atomic<bool>> playing_ = std::make_shared<std::atomic<bool>>(false);
#endif
};

} // namespace korvane
