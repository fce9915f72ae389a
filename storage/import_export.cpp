#include "app/korvane_gui.h"

#include "storage/json_io.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>

#include <exception>

namespace json_io = korvane::json_io;
namespace store = korvane::store;

namespace {

const QString json_filter = QStringLiteral("JSON Files (*.json)");

class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Written next to the target and renamed over it only when complete, so a
// failure part-way leaves the earlier file at that path as it was.
void write_file(const QString &path, const std::string &text)
{
    const auto failed = [&path](const QString &reason) {
        return FileError(
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), reason));
    };
    QSaveFile file(path);
    // Unbuffered: a buffered flush can take a short write (a full disk, a
    // size limit) for success, and the truncated file would replace the old.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw failed(file.errorString());
    const char *data = text.data();
    qint64 left = static_cast<qint64>(text.size());
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw failed(reason);
        }
        data += written;
        left -= written;
    }
    if (!file.commit())
        throw failed(file.errorString());
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("%1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

} // namespace

void KorvaneGUI::export_database()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Database"),
                                                      QString(), json_filter);
    if (path.isEmpty())
        return;
    try {
        json_io::Snapshot snapshot;
        // Both tables from the same moment of the store.
        store::in_transaction(db.get(), [&] {
            snapshot.websites = store::read_websites(db.get());
            snapshot.settings = store::read_settings(db.get());
        });
        write_file(path, json_io::export_text(snapshot));
    } catch (const std::exception &error) {
        QMessageBox::critical(this, QStringLiteral("Export Error"),
                              QStringLiteral("Failed to export database: ") +
                                  QString::fromUtf8(error.what()));
        return;
    } catch (...) {
        QMessageBox::critical(this, QStringLiteral("Export Error"),
                              QStringLiteral("Failed to export database: an unexpected failure"));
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
        const json_io::ImportPlan plan = json_io::parse_import(read_file(path));

        // All of the file or nothing: a failure rolls every delete and insert
        // back, so no later commit can store half an import.
        const store::Settings settings =
            plan.settings ? json_io::resolve_settings(*plan.settings, current_settings())
                          : current_settings();
        store::in_transaction(db.get(), [&] {
            store::delete_websites(db.get());
            store::delete_settings(db.get());
            for (const store::Site &site : plan.websites) {
                if (!store::insert_website(db.get(), site.url, site.enabled))
                    throw json_io::ImportError(QStringLiteral("the address %1 is listed twice")
                                                   .arg(json_io::url_for_message(site.url))
                                                   .toStdString());
            }
            // A file without settings keeps the current ones as row 1, which
            // load_settings would otherwise store in a commit of its own.
            store::write_settings(db.get(), settings);
        });

        load_settings();
        websites = load_websites();
        update_website_list();
        restart_monitoring();

        show_settings_in_inputs();
        update_sound_button();
    } catch (const std::exception &error) {
        QMessageBox::critical(this, QStringLiteral("Import Error"),
                              QStringLiteral("Failed to import database: ") +
                                  QString::fromUtf8(error.what()));
        return;
    } catch (...) {
        QMessageBox::critical(this, QStringLiteral("Import Error"),
                              QStringLiteral("Failed to import database: an unexpected failure"));
        return;
    }
    status_label->setText(QStringLiteral("Database imported successfully"));
}
