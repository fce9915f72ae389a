// The window, driven line by line from standard input, for the store faults
// that need a process of their own (another user, a filesystem that fills
// up, a lock held by another program). Replies one line per command:
//
//   ready                              the window is up
//   start-failed <TAB> message         the store could not be used at start
//   done <TAB> ms <TAB> status line    after each command; ms is how long the
//                                      handler held the UI thread, and the
//                                      status line is what the handler wrote
//   state <TAB> sites <TAB> settings   what the window shows: each row's URL
//                                      and check box as url|flag, joined by
//                                      blanks; the settings inputs and the
//                                      sound button as D,F,I,S,T
//   asked <TAB> text                   on quit: the box that asked whether to
//                                      quit anyway (answered Yes)
//
// Commands: add URL | apply D F I T | sound | folder | check | export PATH |
// state | quit ("check" runs a manual check and replies with the status line
// its result left; "export" answers the file dialog with PATH and replies
// with the status line, or with "title: text" of the box that reported a
// failure)

#include "gui/main_window.h"
#include "storage/store.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextStream>

#include <curl/curl.h>

#ifdef Q_OS_WIN
#include <io.h>

#include <thread>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <memory>

using korvane::testing::click;
using korvane::testing::trigger;
using korvane::testing::widget;

namespace {

void reply(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString state_of(KorvaneGUI &gui)
{
    namespace view = korvane::testing::view;
    QStringList sites;
    const QStringList listed = view::urls(gui);
    for (int row = 0; row < listed.size(); ++row) {
        const QCheckBox *box = view::checkbox(gui, row);
        sites.append(listed.at(row) + (box && box->isChecked() ? "|1" : "|0"));
    }
    const QStringList inputs = view::settings_texts(gui);
    return QStringLiteral("state\t%1\t%2,%3,%4,%5,%6")
        .arg(sites.join(' '), inputs.at(0), inputs.at(1), inputs.at(2),
             view::sound_on(gui) ? QStringLiteral("1") : QStringLiteral("0"), inputs.at(3));
}

// Lets a restart that a handler asked for reach its new worker.
void settle(KorvaneGUI &gui)
{
    QElapsedTimer waited;
    waited.start();
    while ((gui.session().restart_pending() || !gui.session().monitor_worker()) &&
           waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char *argv[])
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    std::unique_ptr<KorvaneGUI> gui;
    try {
        gui = std::make_unique<KorvaneGUI>();
    } catch (const korvane::store::StoreError &error) {
        reply(QStringLiteral("start-failed\t") + QString::fromUtf8(error.what()));
        return 1;
    }
    reply(QStringLiteral("ready"));

    QByteArray pending;
    bool reading = true;
#ifndef Q_OS_WIN
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
#endif
    const auto stop_reading = [&] {
        reading = false;
#ifndef Q_OS_WIN
        input.setEnabled(false);
#endif
    };
    // Takes what standard input gave; nothing: its end.
    const auto take = [&](const QByteArray &chunk) {
        if (!reading)
            return;
        if (chunk.isEmpty()) {
            stop_reading();
            app.quit();
            return;
        }
        pending.append(chunk);
        int end = -1;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const QStringList words = line.split(' ', Qt::SkipEmptyParts);
            const QString command = words.value(0);
            // Cleared first: a handler that succeeds may leave no text, and an
            // earlier failure's text must not pass for this one's.
            widget<QLabel>(*gui, "status_label")->clear();
            QElapsedTimer clock;
            clock.start();
            if (command == QLatin1String("add")) {
                widget<QLineEdit>(*gui, "site_input")->setText(words.value(1));
                click(*gui, "add_button");
            } else if (command == QLatin1String("apply") && words.size() == 5) {
                widget<QLineEdit>(*gui, "beep_duration_input")->setText(words[1]);
                widget<QLineEdit>(*gui, "beep_frequency_input")->setText(words[2]);
                widget<QLineEdit>(*gui, "interval_input")->setText(words[3]);
                widget<QLineEdit>(*gui, "timeout_input")->setText(words[4]);
                click(*gui, "apply_button");
            } else if (command == QLatin1String("sound")) {
                click(*gui, "sound_button");
            } else if (command == QLatin1String("folder")) {
                trigger(*gui, "open_folder_action");
                // The status follows once the opener has started.
                QElapsedTimer started;
                started.start();
                while (widget<QLabel>(*gui, "status_label")->text().isEmpty() &&
                       started.elapsed() < 5000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            } else if (command == QLatin1String("check")) {
                // A result of its own, through the manual check.
                settle(*gui);
                gui->session().check_now();
                QElapsedTimer waited;
                waited.start();
                while (!widget<QPushButton>(*gui, "check_now_button")->isEnabled() &&
                       waited.elapsed() < 20000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                reply(QStringLiteral("%1\t%2\t%3")
                          .arg(widget<QPushButton>(*gui, "check_now_button")->isEnabled()
                                   ? "done"
                                   : "no-result")
                          .arg(waited.elapsed())
                          .arg(widget<QLabel>(*gui, "status_label")->text()));
                continue;
            } else if (command == QLatin1String("export")) {
                korvane::testing::DialogDriver dialogs;
                dialogs.file = words.value(1);
                trigger(*gui, "export_action");
                const QString shown =
                    dialogs.boxes.isEmpty()
                        ? widget<QLabel>(*gui, "status_label")->text()
                        : dialogs.boxes[0].title + QStringLiteral(": ") + dialogs.boxes[0].text;
                reply(QStringLiteral("done\t%1\t%2").arg(clock.elapsed()).arg(shown));
                continue;
            } else if (command == QLatin1String("state")) {
                reply(state_of(*gui));
                continue;
            } else if (command == QLatin1String("quit")) {
                // The end of the input, read inside the box's loop, must not
                // end the program before the box is answered.
                stop_reading();
                // A box asking whether to quit with unsaved changes is
                // answered Yes, and named.
                korvane::testing::DialogDriver dialogs;
                dialogs.answer = QMessageBox::Yes;
                gui->close();
                QElapsedTimer waited;
                waited.start();
                while (gui->session().store_open() && waited.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                for (const korvane::testing::DialogDriver::Box &box : dialogs.boxes) {
                    if (box.buttons & QMessageBox::Yes)
                        reply(QStringLiteral("asked\t") +
                              QString(box.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
                }
                app.quit();
                return;
            } else {
                reply(QStringLiteral("unknown\t") + line);
                continue;
            }
            // What the status line says when the handler returns, before a
            // result of the new worker can replace it.
            const qint64 held = clock.elapsed();
            const QString status = widget<QLabel>(*gui, "status_label")->text();
            settle(*gui);
            reply(QStringLiteral("done\t%1\t%2").arg(held).arg(status));
        }
    };
#ifdef Q_OS_WIN
    // Windows has no notifier for a pipe: a thread reads standard input and
    // hands each piece to the UI thread. It stays blocked in the read when
    // the program ends; the process's end takes it down.
    std::thread([&app, take] {
        for (;;) {
            char buffer[4096];
            const int n = ::_read(0, buffer, sizeof buffer);
            const QByteArray chunk = n > 0 ? QByteArray(buffer, n) : QByteArray();
            QMetaObject::invokeMethod(
                &app, [take, chunk] { take(chunk); }, Qt::QueuedConnection);
            if (n <= 0)
                return;
        }
    }).detach();
#else
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        take(n > 0 ? QByteArray(buffer, int(n)) : QByteArray());
    });
#endif
    const int code = app.exec();
    gui.reset();
    curl_global_cleanup();
    return code;
}
