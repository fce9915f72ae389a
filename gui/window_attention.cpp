#include "gui/main_window.h"

#include "ui/desktop_notifier.h"

#include <QApplication>

void KorvaneGUI::ask_for_attention(const QStringList &failing)
{
    // Every failing result, as the tone: the window may be covered or
    // minimised, the tone off.
    if (!failing.isEmpty())
        QApplication::alert(this);
    if (!desktop_notifier)
        desktop_notifier = new korvane::DesktopNotifier(this);
    desktop_notifier->update(failing);
}
