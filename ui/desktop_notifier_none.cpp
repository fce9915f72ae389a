#include "ui/desktop_notifier.h"

#include "ui/desktop_attention.h"

// Where Qt has no D-Bus module (Windows) there is no notification service to
// post to: each new notice is handed on, for the tray icon's own message.
namespace korvane {

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::update(const QStringList &failing)
{
    const attention::Notice notice = attention::next_notice(failing_, failing);
    failing_ = failing;
    if (notice == attention::Notice::post)
        emit post_elsewhere(attention::notice_summary(int(failing.size())),
                            attention::notice_body(failing, false));
}

// Nothing on a bus to hear.
void DesktopNotifier::on_action_invoked(uint, const QString &) {}
void DesktopNotifier::on_activation_token(uint, const QString &) {}

} // namespace korvane
