// The window drawn by this build (Qt 6) against the same window drawn by the
// Qt 5 build (its look_grab, run here): the same widgets in the same order
// with the same texts, looks and fonts, and each drawn the same to within
// the tolerance below.
#include "tests/look/window_look.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using korvane::look::Look;

namespace {

// See window_look.h; and of the pixels of one widget, at most 4 % may
// differ beyond it: glyph edges the two font engines hint differently, and
// Qt 6 draws the colour pictographs a little smaller. Measured on Debian 12,
// Qt 5.15.8 against Qt 6.4.2: 2.2 % at worst (a one-word label a pixel
// taller on Qt 5), under 1 % for the rest. A changed colour or a changed
// word differs far more; a changed text is also caught by the list of
// widgets, exactly.
const korvane::look::Tolerance tolerance;

int allowed(const QImage &part)
{
    return part.width() * part.height() * 4 / 100;
}

// The parts beyond the tolerance, described.
QStringList differing_parts(const Look &qt5, const Look &qt6, int *worst = nullptr)
{
    QStringList found;
    for (int i = 0; i < std::min(qt5.parts.size(), qt6.parts.size()); ++i) {
        const int differing =
            korvane::look::differing_pixels(qt5.parts[i], qt6.parts[i], tolerance);
        if (worst)
            *worst = std::max(*worst, differing);
        if (differing < 0 || differing > allowed(qt5.parts[i]))
            found << QStringLiteral("part %1 (%2x%3 against %4x%5): %6 pixels")
                         .arg(i)
                         .arg(qt5.parts[i].width())
                         .arg(qt5.parts[i].height())
                         .arg(qt6.parts[i].width())
                         .arg(qt6.parts[i].height())
                         .arg(differing);
    }
    return found;
}

} // namespace

class TestLookAcrossQt : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;
    Look qt5_;

    // Keeps both pictures of each part and where they differ, for a look.
    void keep(const Look &qt6)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("look"));
        QDir().mkpath(folder);
        for (int i = 0; i < std::min(qt5_.parts.size(), qt6.parts.size()); ++i) {
            qt5_.parts[i].save(folder + QStringLiteral("/%1-qt5.png").arg(i));
            qt6.parts[i].save(folder + QStringLiteral("/%1-qt6.png").arg(i));
            korvane::look::difference_picture(qt5_.parts[i], qt6.parts[i], tolerance)
                .save(folder + QStringLiteral("/%1-difference.png").arg(i));
        }
        qInfo("pictures kept in %s", qPrintable(folder));
    }

private slots:
    void initTestCase()
    {
        const QString grab = qEnvironmentVariable("KORVANE_QT5_LOOK_GRAB");
        QVERIFY2(QFileInfo(grab).isExecutable(),
                 qPrintable(QStringLiteral("no Qt 5 look_grab at '%1'").arg(grab)));
        const QString out = scratch_.filePath(QStringLiteral("qt5"));
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(grab, {out});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QFile widgets(out + QStringLiteral(".txt"));
        QVERIFY(widgets.open(QIODevice::ReadOnly));
        qt5_.widgets = QString::fromUtf8(widgets.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; QFileInfo::exists(out + QStringLiteral("-%1.png").arg(i)); ++i)
            qt5_.parts << QImage(out + QStringLiteral("-%1.png").arg(i));
        QVERIFY(!qt5_.parts.isEmpty());
        QFile placeholder(out + QStringLiteral("-placeholder.txt"));
        QVERIFY(placeholder.open(QIODevice::ReadOnly));
        qt5_.placeholder = QColor(QString::fromUtf8(placeholder.readAll()));
        korvane::look::fix_fonts();
    }

    void same_widgets_texts_and_order()
    {
        const Look qt6 = korvane::look::grab_window();
        QVERIFY(!qt6.widgets.isEmpty());
        for (int i = 0; i < std::min(qt5_.widgets.size(), qt6.widgets.size()); ++i)
            QCOMPARE(qt6.widgets[i], qt5_.widgets[i]);
        QCOMPARE(qt6.widgets.size(), qt5_.widgets.size());
    }

    void each_part_drawn_the_same()
    {
        const Look qt6 = korvane::look::grab_window();
        QCOMPARE(qt6.parts.size(), qt5_.parts.size());
        int worst = 0;
        const QStringList differing = differing_parts(qt5_, qt6, &worst);
        qInfo("%lld parts, the worst with %d pixels beyond the tolerance",
              qlonglong(qt6.parts.size()), worst);
        if (!differing.isEmpty())
            keep(qt6);
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1String("; "))));
    }

    // The site input's hint reads as a hint, in the grey the window asks
    // for, in both builds: not in the text colour that the column's style
    // sheet hands down. The comparison of the pictures lets a few glyphs of
    // another colour through.
    void placeholder_drawn_grey_in_both()
    {
        const Look qt6 = korvane::look::grab_window();
        const QColor grey(0x70, 0x70, 0x70);
        for (const auto &[build, colour] :
             {std::pair{"Qt 5", qt5_.placeholder}, std::pair{"Qt 6", qt6.placeholder}}) {
            const int off = std::abs(colour.red() - grey.red()) +
                            std::abs(colour.green() - grey.green()) +
                            std::abs(colour.blue() - grey.blue());
            QVERIFY2(colour.isValid() && off <= 3 * 16,
                     qPrintable(QStringLiteral("%1 draws the placeholder in %2, not #707070")
                                    .arg(QLatin1String(build), colour.name())));
        }
    }

    // The comparison still sees a real change: one more failing site changes
    // the banner's count (a text), and one row's dot and the colour of its
    // flashing address (two pictures).
    void changed_look_is_caught()
    {
        const Look changed = korvane::look::grab_window(korvane::look::Failing::two);
        QCOMPARE(changed.parts.size(), qt5_.parts.size());
        QVERIFY(changed.widgets != qt5_.widgets);
        const QStringList differing = differing_parts(qt5_, changed);
        qInfo("a changed look: %s", qPrintable(differing.join(QLatin1String("; "))));
        QCOMPARE(differing.size(), 2);
        QVERIFY(differing.first().contains(QLatin1String("(20x20 against 20x20): 400 pixels")));
    }
};

KORVANE_TEST_MAIN(TestLookAcrossQt)

#include "test_look_across_qt.moc"
