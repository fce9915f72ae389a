#pragma once

#include "ui/tray_status.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

class KorvaneGUI;
class QAction;

namespace korvane {

// The program in the desktop's tray, one more view of the session beside
// the window: its light and tooltip follow the banner, a click brings the
// window up (or down), and its menu's commands are the window's own.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // The icon beside `window`, owned by it; null where the desktop offers
    // no tray, which then changes nothing. `toggle_pause` is what the
    // window's PAUSE button does.
    static TrayIcon *attach(KorvaneGUI &window, std::function<void()> toggle_pause);

    // A notice the desktop's notification service cannot take (there is
    // none on Windows): the tray's own message shows it.
    void show_notice(const QString &summary, const QString &body);

private:
    TrayIcon(KorvaneGUI &window, std::function<void()> toggle_pause);
    void show_result();
    void show_pause();
    void show_light();
    void clicked(QSystemTrayIcon::ActivationReason reason);

    KorvaneGUI &window_;
    QSystemTrayIcon *icon_ = nullptr;
    QAction *pause_action_ = nullptr;
    // The enabled sites the last result found failing, as the banner counts.
    int failing_ = 0;
    // The light the icon shows; none before the first is drawn.
    std::optional<tray::Light> light_;
};

} // namespace korvane
