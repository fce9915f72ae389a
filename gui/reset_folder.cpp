#include "gui/main_window.h"

#include "gui/menu_command.h"
#include "gui/message_box.h"
#include "storage/folder_opener.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

void KorvaneGUI::reset_database()
{
    // While an import or a reset writes, the store waits.
    if (session_->replacing())
        return;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Confirm Reset"),
        tr("Are you sure you want to reset the database? All current websites and "
           "settings will be lost."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    // Written beside the window; show_reset_ended tells how it went.
    session_->reset();
}

void KorvaneGUI::show_reset_ended(const QString &failure)
{
    if (!failure.isEmpty()) {
        korvane::ui::show_command_failure(this, tr("Reset Error"), tr("Failed to reset database"),
                                          failure);
        return;
    }
    status_label->setText(tr("Database reset to defaults"));
}

void KorvaneGUI::open_database_folder()
{
    const QString folder = QFileInfo(session_->store_path()).absolutePath();
    const auto refuse = [this](const QString &reason) {
        korvane::ui::show_plain_message(this, QMessageBox::Warning, tr("Open Folder Error"),
                                        tr("Could not open database folder: %1").arg(reason));
    };

#if defined(Q_OS_WIN)
    const QString refusal = korvane::desktop::shell_open_folder(folder);
    if (!refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    status_label->setText(tr("Database folder opened"));
#elif defined(Q_OS_UNIX)
    const QString program = korvane::desktop::folder_opener_program();
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        refuse(tr("%1 could not be started (it is not on the PATH)").arg(program));
        return;
    }
    // Started directly, never through a shell, and detached: the opener, and
    // a file manager it may stay for, belong to nothing in this process, so
    // quitting neither waits for them nor ends them, and no handler of
    // theirs can reach a window that is gone.
    QProcess opener;
    opener.setProgram(found);
    opener.setArguments({folder});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    if (!opener.startDetached()) {
        refuse(tr("%1 could not be started (%2)").arg(program, opener.errorString()));
        return;
    }
    status_label->setText(tr("Database folder opened"));
#else
    Q_UNUSED(folder);
    Q_UNUSED(refuse);
    status_label->setText(tr("Database folder opened"));
#endif
}
