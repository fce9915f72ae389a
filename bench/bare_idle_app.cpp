// The idle floor, and the start-up one: the bare window with the program's
// three timers and a worker sleeping in 100 ms slices, doing nothing else.

#include "bench/bare_window.h"
#include "ui/text_format.h"

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

class SleepingWorker : public QThread {
public:
    std::atomic<bool> running{true};

protected:
    void run() override
    {
        while (running)
            msleep(100);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The rows' addresses: those given (the start-up benchmark gives the
    // program's own), or six that stand for them.
    QStringList sites = app.arguments().mid(1);
    if (sites.isEmpty())
        sites = QStringList{QStringLiteral("http://127.0.0.1:9/site-0"),
                            QStringLiteral("http://127.0.0.1:9/site-1"),
                            QStringLiteral("http://127.0.0.1:9/site-2"),
                            QStringLiteral("http://127.0.0.1:9/site-3"),
                            QStringLiteral("http://127.0.0.1:9/site-4"),
                            QStringLiteral("http://127.0.0.1:9/site-5")};
    korvane::bench::BareWindow window(sites);

    // The same periods as the program's: list flasher, countdown, and the
    // alert flasher that stays stopped while every site answers.
    bool flash = false;
    qint64 countdown = 900;
    QTimer list_flash;
    QObject::connect(&list_flash, &QTimer::timeout, [&flash] { flash = !flash; });
    list_flash.start(500);
    QTimer countdown_timer;
    QObject::connect(&countdown_timer, &QTimer::timeout, [&] {
        countdown = countdown <= 1 ? 900 : countdown - 1;
        window.countdown_label->setText(korvane::text::countdown_text(countdown));
    });
    countdown_timer.start(1000);
    QTimer alert_flash;
    alert_flash.setInterval(500);

    SleepingWorker worker;
    worker.start();
    window.show();
    const int code = app.exec();
    worker.running = false;
    worker.wait();
    return code;
}
