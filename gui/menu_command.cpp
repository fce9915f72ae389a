/*
 * Shows a failed command in a critical box, with the reason taken from the exception being handled
 * or given by the caller.
 */
#include "gui/menu_command.h"

#include "gui/message_box.h"

#include <exception>

#include <QCoreApplication>

namespace korvane::ui {

void show_command_failure(QWidget *parent, const QString &title, const QString &failure)
{
    QString reason = QCoreApplication::translate("KorvaneGUI", "an unexpected failure");
    try {
        // Null when no exception is being handled. The general reason then stands, as it does for
        // an exception not derived from std::exception.
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
    }
    show_command_failure(parent, title, failure, reason);
}

void show_command_failure(QWidget *parent, const QString &title, const QString &failure,
                          const QString &reason)
{
    show_plain_message(parent, QMessageBox::Critical, title,
                       failure + QStringLiteral(": ") + reason);
}

} // namespace korvane::ui
