#include "gui/status_banner.h"

#include "config/build_config.h"
#include "gui/main_window.h"
#include "gui/site_rows.h"
#include "gui/window_raise.h"
#include "gui/window_urgency.h"
#include "tone/tone.h"
#include "ui/desktop_notifier.h"
#include "ui/looks.h"
#include "ui/text_format.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

void KorvaneGUI::update_status()
{
    // The session holds the result; the rows read theirs from it too. Only
    // sites still listed and enabled count, for the banner and the
    // desktop alike: a sweep begun before an edit reports what the list held
    // then. The session has matched the result to the list by place.
    const QStringList failing = session_->failing_sites();

    status_banner_->show_result(failing, session_->settings());
    // While an import or a reset runs, the status line says so.
    if (!session_->replacing())
        status_label->setText(failing.isEmpty()
                                  ? tr("All sites available")
                                  : tr("%n site(s) unavailable", nullptr, int(failing.size())));
    keep_save_warning();

    status_banner_->ask_for_attention(failing);
    update_website_list();
}

namespace korvane {

StatusBanner::StatusBanner(QLabel *banner, QWidget *window)
    : QObject(window)
    , banner_(banner)
    , window_(window)
    , list_flasher_(new QTimer(this))
    , alert_flasher_(new QTimer(this))
    // Where the tone finds no sound device, the desktop's beep.
    , tone_(new ToneGenerator(&QApplication::beep, build::tone_module(), this))
{
    setObjectName(QStringLiteral("status_banner"));
    connect(list_flasher_, &QTimer::timeout, this, &StatusBanner::tick_list_flash);
    alert_flasher_->setInterval(alert_flash_ms);
    connect(alert_flasher_, &QTimer::timeout, this, &StatusBanner::tick_alert_flash);
}

void StatusBanner::start()
{
    list_flasher_->start(list_flash_ms);
}

void StatusBanner::show_result(const QStringList &failing, const store::Settings &settings)
{
    // The tray's tooltip says the same text. The label tells the assistive
    // tools of a new text only, so the same count again is no news.
    const QString text = text::banner_text(int(failing.size()));
    if (banner_->text() != text)
        banner_->setText(text);
    if (failing.isEmpty()) {
        set_look(Look::green);
        alert_flasher_->stop();
    } else {
        set_look(Look::pink);
        // Every failing result raises the alert again: the changes are
        // counted afresh, and a running flasher starts its period anew.
        alert_flash_count_ = 0;
        alert_flasher_->start(alert_flash_ms);
        if (settings.sound_enabled)
            play_alert_sound(settings);
    }
}

void StatusBanner::ask_for_attention(const QStringList &failing)
{
    // Every result, as the tone: the window may be covered or minimised, the
    // tone off; and a result with nothing failing takes the urgency back.
    if (!urgency_)
        urgency_ = new WindowUrgency(*window_);
    urgency_->set(!failing.isEmpty());
    if (!desktop_notifier_) {
        desktop_notifier_ = new DesktopNotifier(this);
        connect(desktop_notifier_, &DesktopNotifier::activated, this,
                [this](const QString &token) { bring_to_front(*window_, {}, token.toUtf8()); });
        connect(desktop_notifier_, &DesktopNotifier::post_elsewhere, this,
                &StatusBanner::notice_elsewhere);
    }
    desktop_notifier_->update(failing);
}

void StatusBanner::play_alert_sound(const store::Settings &settings)
{
    tone_->play(settings.beep_frequency, store::beep_milliseconds(settings.beep_duration));
}

void StatusBanner::tick_alert_flash()
{
    // The banner's own phase is the tick count, so it alternates however the
    // list flasher moves flash_state: red on even ticks, pink on odd ones,
    // ending pink.
    if (alert_flash_count_ < alert_flash_changes) {
        set_look(alert_flash_count_ % 2 == 0 ? Look::red : Look::pink);
        ++alert_flash_count_;
    } else {
        alert_flasher_->stop();
    }
}

void StatusBanner::keep_least_room()
{
    room_ = looks::BannerRoom::least;
    set_look(look_);
}

void StatusBanner::set_look(Look look)
{
    look_ = look;
    switch (look) {
    case Look::green:
        banner_->setStyleSheet(looks::banner_green(room_));
        break;
    case Look::pink:
        banner_->setStyleSheet(looks::banner_pink(room_));
        break;
    case Look::red:
        banner_->setStyleSheet(looks::banner_red(room_));
        break;
    }
}

void StatusBanner::tick_list_flash()
{
    flash_state_ = !flash_state_;
    emit list_flashed(flash_state_);
}

} // namespace korvane
