#include "app/desktop_identity.h"
#include "app/layout_direction.h"
#include "app/single_copy.h"
#include "app/window_icon.h"
#include "compat/high_dpi.h"
#include "config/build_config.h"
#include "gui/main_window.h"
#include "gui/message_box.h"
#include "gui/window_raise.h"
#include "ui/translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// A message box needs a screen someone looks at; the offscreen and minimal
// platforms have none, so there the line on standard error is the report.
bool has_display()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int run(int argc, char *argv[])
{
    // Scale with the screen's density instead of drawing a tiny window on a
    // high-DPI display; set before the application object.
    korvane::compat::enable_high_dpi_scaling();
    // Before the application object, which takes it for itself: a second
    // copy hands it to the first.
    const korvane::single_copy::Launch launch = korvane::single_copy::launch_from_environment();
    QApplication app(argc, argv);
    // Before any text is made: Qt's own and the program's texts in the
    // user's language (English where there is no catalogue for it).
    const korvane::ui::Translations translations;
    korvane::desktop::set_desktop_identity();
    app.setWindowIcon(korvane::desktop::window_icon());

    namespace single_copy = korvane::single_copy;
    const QString home = korvane::build::store_home();
    const QString file = korvane::store::store_file(home);
    // Declared in this order so that the window goes first and the lock last.
    QLockFile lock(single_copy::lock_path(file));
    std::unique_ptr<QLocalServer> server;
    std::unique_ptr<KorvaneGUI> window;
    const auto refuse = [](const QString &reason) {
        std::fprintf(stderr, "korvane: %s\n", qPrintable(reason));
        if (has_display())
            korvane::ui::show_plain_message(
                nullptr, QMessageBox::Critical, QStringLiteral("Korvane"),
                QCoreApplication::translate("main", "Korvane cannot start: %1").arg(reason));
        return 1;
    };
    try {
        // What this finds to say, the window's opening of the store says.
        korvane::store::prepare_store_folder(korvane::store::store_folder(home));
        const QString name = single_copy::server_name(file);
        const auto show_window = [&window](const single_copy::Launch &asked) {
            if (window)
                korvane::bring_to_front(*window, asked.startup_id, asked.activation_token);
        };
        // A running copy is asked first, lock or not: one started on a full
        // disk holds none. Should the owner end meanwhile, its lock is free
        // again and is taken here. This copy listens whether or not it could
        // write the lock; only where another one listens already does it ask
        // again.
        QElapsedTimer waited;
        waited.start();
        single_copy::Claim claim = single_copy::Claim::held_elsewhere;
        for (;;) {
            if (single_copy::ask_owner_to_show(name, 10000, launch))
                return 0;
            if (claim != single_copy::Claim::owned)
                claim = single_copy::claim(lock);
            if (claim != single_copy::Claim::held_elsewhere) {
                server = single_copy::listen(name, show_window);
                if (server || !single_copy::is_listening(name))
                    break;
            }
            if (waited.elapsed() > 15000)
                return refuse(single_copy::unanswered_reason(file));
            QThread::msleep(200);
        }
        // Before the window, which takes its direction as it is built.
        korvane::desktop::follow_language_direction();
        window = std::make_unique<KorvaneGUI>();
        if (claim == single_copy::Claim::unguarded)
            window->run_without_lock(
                [&lock] { return single_copy::claim(lock) == single_copy::Claim::owned; });
    } catch (const korvane::store::StoreError &error) {
        return refuse(QString::fromUtf8(error.what()));
    }
    window->show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // libcurl is loaded and set up by the first sweep (monitor/curl_library.h).
    return run(argc, argv);
}
