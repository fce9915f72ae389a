#include "app/korvane_gui.h"
#include "compat/high_dpi.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <curl/curl.h>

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
    QApplication app(argc, argv);
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/korvane-%1.png").arg(size));
    app.setWindowIcon(icon);
    std::unique_ptr<KorvaneGUI> window;
    try {
        window = std::make_unique<KorvaneGUI>();
    } catch (const korvane::store::StoreError &error) {
        const QString text = QStringLiteral("Korvane cannot start: %1").arg(error.what());
        std::fprintf(stderr, "korvane: %s\n", error.what());
        if (has_display())
            QMessageBox::critical(nullptr, QStringLiteral("Korvane"), text);
        return 1;
    }
    window->show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Once, before any thread exists: libcurl's global set-up is not safe to
    // run concurrently with anything else.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int code = run(argc, argv);
    curl_global_cleanup();
    return code;
}
