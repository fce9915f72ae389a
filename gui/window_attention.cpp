#include "gui/main_window.h"

#include "gui/tray_icon.h"
#include "gui/window_raise.h"
#include "ui/desktop_notifier.h"

#include <QApplication>

void KorvaneGUI::ask_for_attention(const QStringList &failing)
{
    // Every failing result, as the tone: the window may be covered or
    // minimised, the tone off.
    if (!failing.isEmpty())
        QApplication::alert(this);
    if (!desktop_notifier) {
        desktop_notifier = new korvane::DesktopNotifier(this);
        connect(desktop_notifier, &korvane::DesktopNotifier::activated, this,
                [this](const QString &) { korvane::bring_to_front(*this); });
        if (tray_icon)
            connect(desktop_notifier, &korvane::DesktopNotifier::post_elsewhere, tray_icon,
                    &korvane::TrayIcon::show_notice);
    }
    desktop_notifier->update(failing);
}
