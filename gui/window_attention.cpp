/*
 * Turns the failing sites into the window's urgency and a desktop notification, making both
 * helpers on the first call and reusing them after; an empty list takes the urgency back.
 */
#include "gui/main_window.h"

#include "gui/tray_icon.h"
#include "gui/window_raise.h"
#include "gui/window_urgency.h"
#include "ui/desktop_notifier.h"

void KorvaneGUI::ask_for_attention(const QStringList &failing)
{
    if (!window_urgency)
        window_urgency = new korvane::WindowUrgency(*this);
    window_urgency->set(!failing.isEmpty());
    if (!desktop_notifier) {
        desktop_notifier = new korvane::DesktopNotifier(this);
        connect(
            desktop_notifier, &korvane::DesktopNotifier::activated, this,
            [this](const QString &token) { korvane::bring_to_front(*this, {}, token.toUtf8()); });
        // Connected only as the notifier is made, so the tray icon must exist by then.
        if (tray_icon)
            connect(desktop_notifier, &korvane::DesktopNotifier::post_elsewhere, tray_icon,
                    &korvane::TrayIcon::show_notice);
    }
    desktop_notifier->update(failing);
}
