#include "gui/main_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

void KorvaneGUI::show_check_started()
{
    status_label->setText(tr("Checking now..."));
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
}
