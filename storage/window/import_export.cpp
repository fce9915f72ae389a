/*
 * Saves the store to a JSON file and loads one back in its place, each after a file dialog. Export
 * copies both tables into a snapshot inside one transaction and writes the file afterwards. Import
 * parses the whole file into a plan first, then gives replace_store the settings and an insert
 * step, and that call swaps the contents and refreshes the window.
 */
#include "app/korvane_gui.h"

#include "storage/file_io.h"
#include "storage/json_io.h"
#include "ui/window/menu_command.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>

namespace json_io = korvane::json_io;
namespace store = korvane::store;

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
        // Written over the store, named by its path or through a link, the
        // export would destroy it.
        const std::optional<store::FileId> target = store::file_id(path);
        // db_file_id was taken when the store was opened, while db_path is looked up afresh, so
        // the export is refused for the opened file and also for whatever stands at that path now.
        if (target && (*target == db_file_id || target == store::file_id(db_path)))
            throw korvane::file_io::FileError(
                QStringLiteral("%1 is the program's own store; choose another file")
                    .arg(QDir::toNativeSeparators(path)));
        json_io::Snapshot snapshot;
        // Both tables from the same moment of the store.
        store::in_transaction(db.get(), [&] {
            snapshot.websites = store::read_websites(db.get());
            snapshot.settings = store::read_settings(db.get());
        });
        // The text is built before write_file is called, so a failure in export_text leaves the
        // chosen file untouched.
        korvane::file_io::write_file(path, json_io::export_text(snapshot));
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
        // One byte past the limit is enough for parse_import to refuse the file.
        const json_io::ImportPlan plan =
            json_io::parse_import(korvane::file_io::read_file(path, json_io::max_import_bytes + 1));

        // All of the file or nothing: a site listed twice rolls it all back.
        const store::Settings settings =
            plan.settings ? json_io::resolve_settings(*plan.settings, current_settings())
                          : current_settings();
        // The insert step runs after the old rows are deleted, so false from insert_website means
        // an address repeated within the file, not one left from before. A plan without sites ends
        // with the default ones.
        replace_store(settings, [&] {
            for (const store::Site &site : plan.websites) {
                if (!store::insert_website(db.get(), site.url, site.enabled))
                    throw json_io::ImportError(QStringLiteral("the address %1 is listed twice")
                                                   .arg(json_io::url_for_message(site.url))
                                                   .toStdString());
            }
        });
    } catch (...) {
        korvane::ui::show_command_failure(this, QStringLiteral("Import Error"),
                                          QStringLiteral("Failed to import database"));
        return;
    }
    status_label->setText(QStringLiteral("Database imported successfully"));
}
