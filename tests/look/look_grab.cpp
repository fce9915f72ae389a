// Writes the window's fixed look: the list of its widgets to OUT.txt, the
// picture of each part to OUT-<n>.png, the placeholder's colour to
// OUT-placeholder.txt. The other Qt's build runs it, and the
// comparison reads them.
#include "tests/look/window_look.h"
#include "tests/support/test_main.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    korvane::testing::TestEnvironment environment;
    // Qt 5's offscreen screen claims 100 DPI, Qt 6's 96: the same fonts need
    // the same font DPI, and the test runs this with 96 as well.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    korvane::look::fix_fonts();
    const korvane::look::Look look = korvane::look::grab_window();
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool written = !look.parts.isEmpty();
    for (int i = 0; written && i < look.parts.size(); ++i)
        written = look.parts[i].save(out + QStringLiteral("-%1.png").arg(i), "PNG");
    QFile widgets(out + QStringLiteral(".txt"));
    QFile placeholder(out + QStringLiteral("-placeholder.txt"));
    if (!written || !widgets.open(QIODevice::WriteOnly) ||
        widgets.write(look.widgets.join(QLatin1Char('\n')).toUtf8()) < 0 || !widgets.flush() ||
        !placeholder.open(QIODevice::WriteOnly) ||
        placeholder.write(look.placeholder.name().toUtf8()) < 0 || !placeholder.flush()) {
        std::fprintf(stderr, "look_grab: no look written to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
