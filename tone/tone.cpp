#include "tone/tone.h"

#include "tone/audio_module.h"

#include <QLibrary>
#include <QThread>

#include <atomic>
#include <utility>

#ifdef Q_OS_WIN
#include "tone/system_beep.h"
#endif

namespace korvane {

#ifndef Q_OS_WIN
namespace {

// On the audio thread: loads the audio module at the first tone and hands it
// the tones. Without a module that loads, every tone is the fallback.
class ModulePlayer : public QObject {
public:
    ModulePlayer(QStringList audio_module, std::shared_ptr<std::atomic<bool>> playing,
                 std::function<void()> fallback)
        : audio_module_(std::move(audio_module))
        , playing_(std::move(playing))
        , fallback_(std::move(fallback))
    {
    }

    void play(qint64 frequency_hz, qint64 duration_ms)
    {
        // Run from the event loop: nothing may escape from here.
        try {
            if (load())
                player_->play(frequency_hz, duration_ms);
            else
                fall_back();
        } catch (...) {
            fall_back();
        }
    }

    void stop()
    {
        if (player_)
            player_->stop();
        else
            playing_->store(false);
    }

private:
    bool load()
    {
        if (player_ || tried_)
            return bool(player_);
        // Looked for once: a module that is not there now will not be there
        // at the next alarm either.
        tried_ = true;
        for (const QString &path : qAsConst(audio_module_)) {
            QLibrary library(path);
            const auto make =
                reinterpret_cast<MakeAudioPlayer>(library.resolve(make_audio_player_name));
            if (!make) {
                library.unload();
                continue;
            }
            // The module stays loaded for the process: the player's code,
            // and outputs it deletes later, live in it.
            player_.reset(make(playing_, fallback_));
            if (player_)
                return true;
        }
        return false;
    }

    void fall_back()
    {
        playing_->store(false);
        if (fallback_)
            fallback_();
    }

    QStringList audio_module_;
    std::shared_ptr<std::atomic<bool>> playing_;
    std::function<void()> fallback_;
    std::unique_ptr<AudioPlayer> player_;
    bool tried_ = false;
};

} // namespace
#endif

ToneGenerator::ToneGenerator(std::function<void()> desktop_beep, QStringList audio_module,
                             QObject *parent)
    : QObject(parent)
    , desktop_beep_(std::move(desktop_beep))
    , audio_module_(std::move(audio_module))
#ifdef Q_OS_WIN
    , beeper_(std::make_unique<SystemBeep>())
#endif
{
}

ToneGenerator::~ToneGenerator()
{
#ifdef Q_OS_WIN
    stop();
#else
    // The player goes with its thread, in that thread; stopping its output
    // takes no longer than closing a stream.
    if (audio_thread_) {
        audio_thread_->quit();
        audio_thread_->wait();
    }
#endif
}

void ToneGenerator::play(qint64 frequency_hz, qint64 duration_ms)
{
    // Called from the result handler: nothing may escape from here.
    try {
        if (duration_ms <= 0) {
            stop();
            return;
        }
#ifdef Q_OS_WIN
        beeper_->stop();
        beeper_->play(ToneSamples::clamp_frequency(frequency_hz, 44100), duration_ms);
#else
        if (!audio_thread_) {
            audio_thread_ = new QThread(this);
            // The beep belongs to the window's thread: queued there.
            auto *player =
                new ModulePlayer(audio_module_, playing_, [this] { emit beep_needed(); });
            player->moveToThread(audio_thread_);
            connect(audio_thread_, &QThread::finished, player, &QObject::deleteLater);
            connect(this, &ToneGenerator::play_requested, player, &ModulePlayer::play);
            connect(this, &ToneGenerator::stop_requested, player, &ModulePlayer::stop);
            connect(this, &ToneGenerator::beep_needed, this, &ToneGenerator::desktop_beep);
            audio_thread_->start();
        }
        playing_->store(true);
        emit play_requested(frequency_hz, duration_ms, QPrivateSignal());
#endif
    } catch (...) {
        desktop_beep();
    }
}

void ToneGenerator::stop()
{
#ifdef Q_OS_WIN
    beeper_->stop();
#else
    playing_->store(false);
    emit stop_requested(QPrivateSignal());
#endif
}

bool ToneGenerator::is_playing() const
{
#ifdef Q_OS_WIN
    return beeper_->is_playing();
#else
    return playing_->load();
#endif
}

void ToneGenerator::desktop_beep()
{
    // Without a fallback the tone is left out.
    if (desktop_beep_)
        desktop_beep_();
}

} // namespace korvane
