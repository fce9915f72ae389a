#include "gui/main_window.h"

#include "gui/menu_command.h"

#include <QFileDialog>
#include <QLabel>

namespace {

// Made when asked for, so that it is in the language installed by then.
QString json_filter()
{
    return KorvaneGUI::tr("JSON Files (*.json)");
}

} // namespace

void KorvaneGUI::export_database()
{
    // While an import or a reset writes, the store waits: the status line
    // says what is under way.
    if (session_->replacing())
        return;
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export Database"), QString(), json_filter());
    if (path.isEmpty())
        return;
    try {
        session_->export_file(path);
    } catch (...) {
        korvane::ui::show_command_failure(this, tr("Export Error"),
                                          tr("Failed to export database"));
        return;
    }
    status_label->setText(tr("Database exported successfully"));
}

void KorvaneGUI::import_database()
{
    if (session_->replacing())
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Import Database"), QString(), json_filter());
    if (path.isEmpty())
        return;
    // The file is read and stored beside the window, which goes on
    // answering; show_import_ended tells how it went.
    if (session_->import_file(path)) {
        status_before_import_ = status_label->text();
        status_label->setText(tr("Importing\u2026"));
    }
}

void KorvaneGUI::show_import_ended(const QString &failure)
{
    if (!failure.isEmpty()) {
        korvane::ui::show_command_failure(this, tr("Import Error"), tr("Failed to import database"),
                                          failure);
        // A failed import leaves the status line as it was.
        if (status_label->text() == tr("Importing\u2026"))
            status_label->setText(status_before_import_);
        return;
    }
    status_label->setText(tr("Database imported successfully"));
}
