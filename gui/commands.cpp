#include "gui/main_window.h"

#include "gui/menu_command.h"

#include <QFileDialog>
#include <QLabel>

namespace {

const QString json_filter = QStringLiteral("JSON Files (*.json)");

} // namespace

void KorvaneGUI::export_database()
{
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
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Database"),
                                                      QString(), json_filter);
    if (path.isEmpty())
        return;
    try {
        session_->import_file(path);
    } catch (...) {
        korvane::ui::show_command_failure(this, QStringLiteral("Import Error"),
                                          QStringLiteral("Failed to import database"));
        return;
    }
    status_label->setText(QStringLiteral("Database imported successfully"));
}
