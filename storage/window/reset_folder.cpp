#include "app/korvane_gui.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "storage/folder_opener.h"
#include "ui/window/menu_command.h"
#include "ui/window/message_box.h"

#include <QProcess>

#include <exception>

namespace store = korvane::store;

void KorvaneGUI::reset_database()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Confirm Reset"),
        QStringLiteral("Are you sure you want to reset the database? All current websites and "
                       "settings will be lost."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    try {
        const store::Settings builtin;

        // One transaction: a failure leaves the store as it was, and nothing
        // of it can be committed later by an unrelated change.
        store::in_transaction(db.get(), [&] {
            store::delete_websites(db.get());
            store::delete_settings(db.get());
            for (const QString &url : default_websites)
                store::insert_website(db.get(), url, true);
            store::write_settings(db.get(), builtin);
        });
        // The fields follow only what was committed.
        set_settings(builtin);
        show_replaced_store();
    } catch (...) {
        korvane::ui::show_command_failure(this, QStringLiteral("Reset Error"),
                                          QStringLiteral("Failed to reset database"));
        return;
    }
    status_label->setText(QStringLiteral("Database reset to defaults"));
}

void KorvaneGUI::open_database_folder()
{
    const QString folder = QFileInfo(db_path).absolutePath();
    const auto refuse = [this](const QString &reason) {
        korvane::ui::show_plain_message(
            this, QMessageBox::Warning, QStringLiteral("Open Folder Error"),
            QStringLiteral("Could not open database folder: ") + reason);
    };

#if defined(Q_OS_WIN)
    const QString refusal = korvane::desktop::shell_open_folder(folder);
    if (!refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    status_label->setText(QStringLiteral("Database folder opened"));
#elif defined(Q_OS_UNIX)
    const QString program = korvane::desktop::folder_opener_program();
    // Started directly, never through a shell; the window goes on while the
    // opener runs, and the status follows once it has ended.
    auto *opener = new QProcess(this);
    opener->setProgram(program);
    opener->setArguments({folder});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    connect(opener, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, opener] {
                opener->deleteLater();
                status_label->setText(QStringLiteral("Database folder opened"));
            });
    connect(opener, &QProcess::errorOccurred, this,
            [opener, program, refuse](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return; // a crash still ends in finished
                const QString reason = opener->errorString();
                opener->deleteLater();
                refuse(QStringLiteral("%1 could not be started (%2)").arg(program, reason));
            });
    opener->start();
#else
    Q_UNUSED(folder);
    Q_UNUSED(refuse);
    status_label->setText(QStringLiteral("Database folder opened"));
#endif
}
