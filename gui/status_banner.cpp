#include "gui/main_window.h"

#include "gui/site_rows.h"
#include "tone/tone.h"
#include "ui/looks.h"
#include "ui/text_format.h"

#include <QLabel>
#include <QTimer>

void KorvaneGUI::update_status(const QStringList &available, const QStringList &unavailable)
{
    session_->take_result({available, unavailable});

    // Only sites still listed and enabled count, for the banner and the
    // desktop alike: a sweep begun before an edit reports what the list held
    // then. The rows show the list.
    const QStringList failing = session_->failing_urls();
    status_display->setText(korvane::text::banner_text(int(failing.size())));
    if (failing.isEmpty()) {
        status_display->setStyleSheet(korvane::looks::banner_green());
        if (alert_flash_timer)
            alert_flash_timer->stop();
        status_label->setText(QStringLiteral("All sites available"));
    } else {
        const QString count = QString::number(failing.size());
        status_display->setStyleSheet(korvane::looks::banner_pink());
        status_label->setText(count + QStringLiteral(" site(s) unavailable"));
        alert_flash_count = 0;
        if (alert_flash_timer)
            alert_flash_timer->start(500);
        if (session_->settings().sound_enabled)
            play_alert_sound();
    }
    keep_save_warning();

    status_display->setAccessibleDescription(status_display->text());
    ask_for_attention(failing);
    update_website_list();
    countdown_seconds = korvane::store::interval_seconds(session_->settings().interval_minutes);
}

korvane::ToneGenerator &KorvaneGUI::alert_tone()
{
    if (!tone)
        tone = new korvane::ToneGenerator(this);
    return *tone;
}

void KorvaneGUI::play_alert_sound()
{
    const korvane::store::Settings &settings = session_->settings();
    alert_tone().play(settings.beep_frequency,
                      korvane::store::beep_milliseconds(settings.beep_duration));
}

void KorvaneGUI::toggle_alert_flash()
{
    // The banner's own phase is the tick count, so it alternates however the
    // list flasher moves flash_state: red on even ticks, pink on odd ones,
    // ten changes ending pink.
    if (alert_flash_count < 10) {
        status_display->setStyleSheet(alert_flash_count % 2 == 0 ? korvane::looks::banner_red()
                                                                 : korvane::looks::banner_pink());
        ++alert_flash_count;
    } else if (alert_flash_timer) {
        alert_flash_timer->stop();
    }
}

void KorvaneGUI::toggle_list_flash()
{
    flash_state = !flash_state;
    if (site_rows)
        site_rows->flash(flash_state);
}
