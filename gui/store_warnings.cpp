#include "gui/main_window.h"

#include <QLabel>
#include <QMessageBox>

#include <utility>

namespace {

QString save_warning()
{
    return KorvaneGUI::tr("Could not save changes");
}

// Without the lock only copies that ask this one first are kept out; one
// started elsewhere on the same store could write over this one's edits.
QString lock_warning()
{
    return KorvaneGUI::tr("Could not lock the database");
}

} // namespace

void KorvaneGUI::on_save_failed()
{
    // The edit stays in the session; the user is told it was not kept.
    status_label->setText(save_warning());
}

void KorvaneGUI::on_save_caught_up()
{
    if (status_label->text() == save_warning())
        status_label->setText(session_->runs_without_lock() ? lock_warning() : QString());
}

void KorvaneGUI::on_lock_taken()
{
    if (status_label->text() == lock_warning())
        status_label->clear();
}

void KorvaneGUI::keep_save_warning()
{
    // Each result tries the lock again, so the warning goes soon after the
    // disk has room for it, whether or not anything is saved meanwhile.
    const bool unlocked = session_->retry_lock();
    if (session_->store_behind())
        status_label->setText(save_warning());
    else if (unlocked)
        status_label->setText(lock_warning());
}

void KorvaneGUI::run_without_lock(std::function<bool()> take_lock)
{
    session_->run_without_lock(std::move(take_lock));
    keep_save_warning();
}

bool KorvaneGUI::may_close_with_unsaved_changes()
{
    if (!session_->store_behind() || !session_->store_open())
        return true;
    // One more try: the store may take the changes by now.
    if (session_->save_all())
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Unsaved Changes"),
                    tr("Your latest changes could not be saved: %1\n\nQuit anyway and lose them?")
                        .arg(session_->save_failure()),
                    QMessageBox::Yes | QMessageBox::No, this);
    // The reason holds a path, which is no markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void KorvaneGUI::show_replaced_store()
{
    // The session restarts the worker itself.
    update_website_list();

    show_settings_in_inputs();
    update_sound_button();
}
