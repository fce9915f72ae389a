#include "gui/main_window.h"

#include "gui/menu_command.h"

#include <QFileDialog>
#include <QLabel>

namespace {

const QString json_filter = QStringLiteral("JSON Files (*.json)");

} // namespace

void KorvaneGUI::export_database()
{
    // While an import or a reset writes, the store waits: the status line
    // says what is under way.
    if (session_->replacing())
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Database"),
                                                      QString(), json_filter);
    if (path.isEmpty())
        return;
    try {
        session_->export_file(path);
    } catch (...) {
        korvane::ui::show_command_failure(this, QStringLiteral("Export Error"),
                                          QStringLiteral("Failed to export database"));
        return;
    }
    status_label->setText(QStringLiteral("Database exported successfully"));
}

void KorvaneGUI::import_database()
{
    if (session_->replacing())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Database"),
                                                      QString(), json_filter);
    if (path.isEmpty())
        return;
    // The file is read and stored beside the window, which goes on
    // answering; show_import_ended tells how it went.
    if (session_->import_file(path)) {
        status_before_import_ = status_label->text();
        status_label->setText(QStringLiteral("Importing\u2026"));
    }
}

void KorvaneGUI::show_import_ended(const QString &failure)
{
    if (!failure.isEmpty()) {
        korvane::ui::show_command_failure(this, QStringLiteral("Import Error"),
                                          QStringLiteral("Failed to import database"), failure);
        // A failed import leaves the status line as it was.
        if (status_label->text() == QStringLiteral("Importing\u2026"))
            status_label->setText(status_before_import_);
        return;
    }
    status_label->setText(QStringLiteral("Database imported successfully"));
}
