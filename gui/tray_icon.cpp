#include "gui/tray_icon.h"

#include "gui/main_window.h"
#include "gui/window_raise.h"
#include "ui/text_format.h"
#include "ui/tray_status.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace korvane {

TrayIcon *TrayIcon::attach(KorvaneGUI &window, std::function<void()> toggle_pause)
{
    // GNOME without an extension has no tray: there the window stays the
    // only view, as before.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return new TrayIcon(window, std::move(toggle_pause));
}

TrayIcon::TrayIcon(KorvaneGUI &window, std::function<void()> toggle_pause)
    : QObject(&window)
    , window_(window)
    , icon_(new QSystemTrayIcon(this))
{
    // The menu is a popup of the window's, so that it goes with it.
    auto *menu = new QMenu(&window);
    menu->setObjectName(QStringLiteral("tray_menu"));
    connect(menu->addAction(KorvaneGUI::tr("Show Korvane")), &QAction::triggered, this,
            [this] { bring_to_front(window_); });
    connect(menu->addAction(KorvaneGUI::tr("Check Now")), &QAction::triggered, &window_,
            [this] { window_.session().check_now(); });
    pause_action_ = menu->addAction(QString());
    connect(pause_action_, &QAction::triggered, &window_, std::move(toggle_pause));
    menu->addSeparator();
    connect(menu->addAction(KorvaneGUI::tr("Quit")), &QAction::triggered, &window_,
            &QWidget::close);
    icon_->setContextMenu(menu);

    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::clicked);
    // A click on the tray's own message, as on the desktop's notification.
    connect(icon_, &QSystemTrayIcon::messageClicked, this, [this] { bring_to_front(window_); });
    MonitorSession &session = window.session();
    connect(&session, &MonitorSession::result_arrived, this, &TrayIcon::show_result);
    connect(&session, &MonitorSession::pause_changed, this, &TrayIcon::show_pause);

    show_result();
    show_pause();
    icon_->show();
}

void TrayIcon::show_result()
{
    failing_ = int(window_.session().failing_sites().size());
    icon_->setToolTip(text::banner_text(failing_));
    show_light();
}

void TrayIcon::show_pause()
{
    pause_action_->setText(window_.session().paused() ? KorvaneGUI::tr("Resume Monitoring")
                                                      : KorvaneGUI::tr("Pause Monitoring"));
    show_light();
}

void TrayIcon::show_light()
{
    // Every result comes here; the icon is drawn, and handed to the tray,
    // only when its light changes.
    const tray::Light light = tray::light(failing_, window_.session().paused());
    if (light_ == light)
        return;
    light_ = light;
    icon_->setIcon(tray::icon(light));
}

void TrayIcon::clicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    const bool minimised = window_.windowState() & Qt::WindowMinimized;
    if (tray::on_click(window_.isVisible(), minimised, window_.isActiveWindow()) ==
        tray::Click::minimise)
        window_.showMinimized();
    else
        bring_to_front(window_);
}

void TrayIcon::show_notice(const QString &summary, const QString &body)
{
    icon_->showMessage(summary, body, QSystemTrayIcon::Warning);
}

} // namespace korvane
