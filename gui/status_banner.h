#pragma once

#include "storage/settings.h"
#include "ui/looks.h"

#include <QObject>
#include <QStringList>

class QLabel;
class QTimer;
class QWidget;

namespace korvane {

class DesktopNotifier;
class ToneGenerator;
class WindowUrgency;

// The banner in the middle of the window and what keeps an alert in sight
// and in earshot between results: the list flasher, the alert flasher, the
// tone and the desktop's attention. Made by the window with its banner
// label, on the window's thread; the window hands it each result.
class StatusBanner : public QObject {
    Q_OBJECT

public:
    // The list flasher switches the failing rows' colour twice a second.
    static constexpr int list_flash_ms = 500;
    // After a failing result the banner changes its look this often, this
    // far apart; the tick after the last change stops the alert flasher.
    static constexpr int alert_flash_ms = 500;
    static constexpr int alert_flash_changes = 10;

    // `banner` is the window's label, `window` the one the desktop is asked
    // to show; both outlive the banner (it is the window's child).
    StatusBanner(QLabel *banner, QWidget *window);

    // The list flasher runs from here until the window goes.
    void start();

    // A result's failing sites, those listed and enabled: the banner's text
    // and look, the alert flasher, and the tone while `settings` have it on.
    void show_result(const QStringList &failing, const store::Settings &settings);
    // The desktop's attention for the failing sites: the window's urgency on
    // failures, and the desktop notification.
    void ask_for_attention(const QStringList &failing);
    // Sounds the tone of `settings`.
    void play_alert_sound(const store::Settings &settings);

    // One tick of each flasher, as its timer gives it.
    void tick_list_flash();
    void tick_alert_flash();
    // The timers that tick them: a test or a picture of the window holds
    // them to drive the ticks itself.
    QTimer &list_flasher() const { return *list_flasher_; }
    QTimer &alert_flasher() const { return *alert_flasher_; }
    // The list flasher's phase: true while the failing rows are red.
    bool flash_state() const { return flash_state_; }

    // Gives the banner the least room around its text, in whatever look it
    // has and will take (a screen too short for the column).
    void keep_least_room();

    // The window's one tone, made with the banner.
    ToneGenerator &tone() const { return *tone_; }

signals:
    // Each tick of the list flasher, for the rows: `red` is the phase.
    void list_flashed(bool red);
    // A notification the desktop's service cannot take (there is none on
    // Windows), for the tray's own message.
    void notice_elsewhere(const QString &summary, const QString &body);

private:
    enum class Look { green, pink, red };
    void set_look(Look look);

    QLabel *banner_;
    QWidget *window_;
    QTimer *list_flasher_;
    QTimer *alert_flasher_;
    ToneGenerator *tone_;
    // Made with the first result: the session bus is looked up only then.
    DesktopNotifier *desktop_notifier_ = nullptr;
    WindowUrgency *urgency_ = nullptr;
    Look look_ = Look::green; // as the window makes the banner
    looks::BannerRoom room_ = looks::BannerRoom::usual;
    bool flash_state_ = false;
    int alert_flash_count_ = 0;
};

} // namespace korvane
