#include "gui/main_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

void KorvaneGUI::show_check_started()
{
    status_label->setText(tr("Checking now..."));
    // A button disabled while it has the focus hands it on to the next input,
    // the beep duration, with its text selected: the next key would overwrite
    // the setting. The focus is held nowhere until the check ends instead.
    if (focusWidget() == check_now_button)
        check_now_button->clearFocus();
    check_now_button->setEnabled(false);
    // Let the new text and the disabled button be drawn before the sweep.
    QCoreApplication::processEvents();
}

void KorvaneGUI::show_check_finished()
{
    // The result itself has been shown through the session's result_arrived.
    status_label->setText(tr("Manual check complete"));
    keep_save_warning();
    check_now_button->setEnabled(true);
    // Back on the button, unless the user has put it somewhere meanwhile.
    if (!focusWidget())
        check_now_button->setFocus(Qt::OtherFocusReason);
}
