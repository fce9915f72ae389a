#include "gui/main_window.h"

#include "gui/button_room.h"
#include "gui/status_banner.h"
#include "tone/tone.h"
#include "ui/looks.h"
#include "ui/text_format.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <utility>

void KorvaneGUI::toggle_pause()
{
    // The session passes the pause on to the worker.
    session_->pause(!session_->paused());
    const bool paused = session_->paused();

    if (paused) {
        pause_button->setText(korvane::looks::resume_text());
        pause_button->setStyleSheet(korvane::looks::pause_paused());
        pause_button->setAccessibleName(tr("Resume monitoring"));
        status_label->setText(tr("Monitoring paused"));
    } else {
        pause_button->setText(korvane::looks::pause_text());
        pause_button->setStyleSheet(korvane::looks::pause_running());
        pause_button->setAccessibleName(tr("Pause monitoring"));
        status_label->setText(tr("Monitoring active"));
    }
    korvane::looks::keep_room_for_texts(
        pause_button, {korvane::looks::pause_text(), korvane::looks::resume_text()});
    update_monitor_indicator();
}

void KorvaneGUI::update_monitor_indicator()
{
    if (!monitor_indicator)
        return;
    const bool paused = session_->paused();
    monitor_indicator->setStyleSheet(paused ? korvane::looks::yellow_dot()
                                            : korvane::looks::green_dot());
    // Its colour is all it shows; a screen reader gets the same in words.
    monitor_indicator->setAccessibleName(paused ? tr("Monitoring paused")
                                                : tr("Monitoring active"));
}

void KorvaneGUI::toggle_sound()
{
    // The button follows the session's settings_changed, before the save.
    session_->set_sound_enabled(!session_->settings().sound_enabled);
}

void KorvaneGUI::update_sound_button()
{
    // Whichever command switched the tone off (the button, an import), a
    // tone under way stops with it.
    const bool sound_enabled = session_->settings().sound_enabled;
    if (!sound_enabled && status_banner_)
        status_banner_->tone().stop();
    if (sound_enabled) {
        sound_button->setText(tr("🔊 SOUND ON"));
        sound_button->setStyleSheet(korvane::looks::sound_on());
        sound_button->setAccessibleName(tr("Sound on"));
    } else {
        sound_button->setText(tr("🔇 SOUND OFF"));
        sound_button->setStyleSheet(korvane::looks::sound_off());
        sound_button->setAccessibleName(tr("Sound off"));
    }
}

void KorvaneGUI::apply_settings()
{
    // The import or reset under way replaces the settings: the inputs wait,
    // as typed, until it has ended.
    if (session_->replacing())
        return;
    korvane::store::Settings settings = session_->settings();
    const std::array<std::pair<QLineEdit *, qint64 *>, 4> fields{{
        {beep_duration_input, &settings.beep_duration},
        {beep_frequency_input, &settings.beep_frequency},
        {interval_input, &settings.interval_minutes},
        {timeout_input, &settings.timeout_seconds},
    }};
    // Each value takes effect as soon as it is read; the first bad text stops
    // the rest, and nothing is stored or restarted then.
    for (const auto &[input, field] : fields) {
        const std::optional<qint64> value = korvane::text::parse_whole_number(input->text());
        if (!value) {
            session_->keep_unsaved_settings(settings);
            status_label->setText(tr("Invalid settings values"));
            return;
        }
        *field = *value;
    }

    // The session restarts the worker with them.
    const bool saved = session_->apply_settings(settings);
    // A failed save has left its own text in the status line.
    if (saved)
        status_label->setText(tr("Settings applied"));
}

void KorvaneGUI::update_countdown_display()
{
    show_countdown(session_->countdown_seconds());
}

void KorvaneGUI::show_countdown(qint64 seconds)
{
    countdown_label->setText(korvane::text::countdown_text(seconds));
}

void KorvaneGUI::show_settings_in_inputs()
{
    const korvane::store::Settings &settings = session_->settings();
    beep_duration_input->setText(QString::number(settings.beep_duration));
    beep_frequency_input->setText(QString::number(settings.beep_frequency));
    interval_input->setText(QString::number(settings.interval_minutes));
    timeout_input->setText(QString::number(settings.timeout_seconds));
}
