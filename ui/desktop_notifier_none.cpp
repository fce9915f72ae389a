#include "ui/desktop_notifier.h"

// Where Qt has no D-Bus module there is no notification service to post to.
namespace korvane {

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
}

void DesktopNotifier::update(const QStringList &failing)
{
    failing_ = failing;
}

} // namespace korvane
