#pragma once

// What the tone and its audio module share. The part of the tone that speaks
// to the sound output (Qt Multimedia, and through it the sound server's
// libraries) is a module of its own, loaded at the first tone, so that the
// program starts without those libraries: most runs never sound a tone.

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

namespace korvane {

// Plays tones on a running output. Made, used and deleted on the tone's audio
// thread.
class AudioPlayer {
public:
    AudioPlayer() = default;
    virtual ~AudioPlayer() = default;
    AudioPlayer(const AudioPlayer &) = delete;
    AudioPlayer &operator=(const AudioPlayer &) = delete;

    // A new tone takes over from the one sounding at once.
    virtual void play(qint64 frequency_hz, qint64 duration_ms) = 0;
    // The tone under way fades out at once.
    virtual void stop() = 0;
};

// The module's one entry point: a player that keeps `playing` in step with
// its output and calls `fallback` for a tone no output can play. Never null.
using MakeAudioPlayer = AudioPlayer *(*)(std::shared_ptr<std::atomic<bool>> playing,
                                         std::function<void()> fallback);

// The unmangled name the module exports its MakeAudioPlayer under.
inline constexpr char make_audio_player_name[] = "korvane_make_audio_player";

} // namespace korvane
