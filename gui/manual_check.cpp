#include "gui/main_window.h"

#include "monitor/manual_check_thread.h"
#include "ui/text_format.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

void KorvaneGUI::manual_check()
{
    if (session_->paused() || closing)
        return;
    status_label->setText(QStringLiteral("Checking now..."));
    check_now_button->setEnabled(false);
    // Let the new text and the disabled button be drawn before the sweep.
    QCoreApplication::processEvents();
    if (closing)
        return;

    auto *worker =
        new ManualCheckThread(session_->enabled_urls(), session_->settings().timeout_seconds, this);
    manual_check_thread = worker;
    connect(worker, &ManualCheckThread::check_completed, this,
            &KorvaneGUI::on_manual_check_complete, Qt::QueuedConnection);
    // The worker is disposed of once it has ended, never while it runs.
    connect(
        worker, &QThread::finished, this,
        [this, worker] {
            worker->wait();
            worker->deleteLater();
            if (closing)
                finish_close_if_idle();
        },
        Qt::QueuedConnection);
    worker->start();
}

void KorvaneGUI::on_manual_check_complete(const QStringList &available,
                                          const QStringList &unavailable)
{
    if (closing)
        return;
    update_status(available, unavailable);
    countdown_seconds = korvane::store::interval_seconds(session_->settings().interval_minutes);
    status_label->setText(QStringLiteral("Manual check complete"));
    keep_save_warning();
    check_now_button->setEnabled(true);
}
