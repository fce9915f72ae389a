// The window under a right-to-left layout (what -reverse and a right-to-left
// language give): every section, row and text is the mirror image of the
// left-to-right window at the same width, with the lines of a row that
// goes on on a second line mirrored too.
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <cstdlib>

using namespace ui_test;

namespace {

// The columns of a label's or an input's picture where its text is drawn:
// those that differ from a picture of it without its text (its frame and
// background stay), from left to right; a null range for one without text.
struct Ink {
    int left = -1;
    int right = -1;
    bool blank() const { return left < 0; }
};

QImage picture_of(QWidget *widget)
{
    // In widget pixels whatever the screen's density.
    return widget->grab().toImage().scaled(widget->size()).convertToFormat(QImage::Format_RGB32);
}

QImage picture_without_text(QWidget *widget)
{
    QImage picture;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        const QString text = label->text();
        label->setText(QString());
        picture = picture_of(label);
        label->setText(text);
    } else if (auto *input = qobject_cast<QLineEdit *>(widget)) {
        const QString text = input->text();
        const QString placeholder = input->placeholderText();
        input->setText(QString());
        input->setPlaceholderText(QString());
        picture = picture_of(input);
        input->setText(text);
        input->setPlaceholderText(placeholder);
    }
    return picture;
}

Ink ink_of(QWidget *widget)
{
    const QImage with_text = picture_of(widget);
    const QImage without = picture_without_text(widget);
    Ink ink;
    for (int x = 0; x < with_text.width(); ++x) {
        for (int y = 0; y < with_text.height(); ++y) {
            if (with_text.pixel(x, y) != without.pixel(x, y)) {
                if (ink.blank())
                    ink.left = x;
                ink.right = x;
                break;
            }
        }
    }
    return ink;
}

// Where each shown widget of the column is, in the column's coordinates, and
// where the texts of the labels and inputs are drawn in them.
struct Placed {
    QString what;
    QRect rect;
    Ink ink;
    // Centred text is its own mirror image: it stays where it is.
    bool centred = false;
};

QString describe(QWidget *widget)
{
    const QString text = widget->property("text").toString();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(),
             text.isEmpty() ? widget->property("placeholderText").toString() : text);
}

QVector<Placed> placement(KorvaneGUI &gui)
{
    QWidget *column = gui.centralWidget();
    QVector<Placed> placed;
    for (QWidget *widget : column->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(column) || widget->width() <= 0)
            continue;
        Placed one{
            describe(widget), QRect(widget->mapTo(column, QPoint(0, 0)), widget->size()), {}};
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget))
            one.ink = ink_of(widget);
        if (auto *label = qobject_cast<QLabel *>(widget))
            one.centred = label->alignment() & Qt::AlignHCenter;
        placed.append(one);
    }
    return placed;
}

// The window in the given direction on the seeded store, `width` wide (0:
// as narrow as it goes), with every site answering, the flashers and the
// countdown held and nothing focused. `turned`: opened left to right, and
// turned only then, as by a translation loaded later.
std::unique_ptr<KorvaneGUI> open_window(Qt::LayoutDirection direction, int width,
                                        const QString &status_text, bool turned = false)
{
    QApplication::setLayoutDirection(turned ? Qt::LeftToRight : direction);
    std::unique_ptr<KorvaneGUI> gui = open_quiet_window();
    if (!gui)
        return nullptr;
    deliver_result(*gui, korvane::testing::view::urls(*gui), {});
    gui->show();
    if (!QTest::qWaitForWindowExposed(gui.get()))
        return nullptr;
    QApplication::setLayoutDirection(direction);
    if (!status_text.isEmpty())
        widget<QLabel>(*gui, "status_label")->setText(status_text);
    gui->resize(width > 0 ? width : gui->minimumSizeHint().width(), 950);
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::qWait(50); // the layout follows the resize and the new texts
    return gui;
}

int top_of(KorvaneGUI &gui, const char *name)
{
    QWidget *found = widget<QWidget>(gui, name);
    return found->mapTo(gui.centralWidget(), QPoint(0, 0)).y();
}

QLabel *label_reading(KorvaneGUI &gui, const char *text)
{
    for (QLabel *label : gui.centralWidget()->findChildren<QLabel *>())
        if (label->text() == QLatin1String(text))
            return label;
    qFatal("The window has no label reading \"%s\"", text);
}

// The right edge of the widget's place in the column.
int right_of(KorvaneGUI &gui, QWidget *found)
{
    return found->mapTo(gui.centralWidget(), QPoint(found->width(), 0)).x();
}

} // namespace

class TestUiRightToLeft : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    void mirrors_the_whole_window_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("status_text");
        QTest::addColumn<bool>("settings_wrapped");
        QTest::addColumn<bool>("status_below");
        QTest::addColumn<bool>("turned");

        // Every row on one line.
        QTest::newRow("wide") << 1600 << QString() << false << false << false;
        // The settings row on two lines, the control row on one.
        QTest::newRow("settings on two lines") << 1100 << QString() << true << false << false;
        // Both on two lines, and a status line too long for its room,
        // shortened.
        QTest::newRow("narrowest")
            << 0 << QStringLiteral("Error importing database: the file is not what it seems")
            << true << true << false;
        // Opened left to right and turned: the labels follow too.
        QTest::newRow("turned after opening") << 1100 << QString() << true << false << true;
    }

    void mirrors_the_whole_window()
    {
        QFETCH(int, width);
        QFETCH(QString, status_text);
        QFETCH(bool, settings_wrapped);
        QFETCH(bool, status_below);
        QFETCH(bool, turned);
        seed_store({{refused("first"), true},
                    {refused("second-with-a-longer-address"), false},
                    {refused("third"), true}});

        std::unique_ptr<KorvaneGUI> ltr = open_window(Qt::LeftToRight, width, status_text);
        QVERIFY(ltr);
        QCOMPARE(ltr->layoutDirection(), Qt::LeftToRight);
        const QVector<Placed> left_to_right = placement(*ltr);
        const int column_width = ltr->centralWidget()->width();
        ltr.reset();

        std::unique_ptr<KorvaneGUI> rtl = open_window(Qt::RightToLeft, width, status_text, turned);
        QVERIFY(rtl);
        QCOMPARE(rtl->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(rtl->centralWidget()->width(), column_width);
        // The case's rows are as the case says: wrapped or on one line.
        QCOMPARE(top_of(*rtl, "apply_button") > top_of(*rtl, "beep_duration_input"),
                 settings_wrapped);
        QCOMPARE(top_of(*rtl, "status_label") > top_of(*rtl, "countdown_label"), status_below);

        // The first in reading order at the right: the rows start at the
        // column's right margin.
        const int start = column_width - 15;
        QCOMPARE(right_of(*rtl, widget<QWidget>(*rtl, "site_input")), start);
        QCOMPARE(right_of(*rtl, widget<QWidget>(*rtl, "pause_button")), start);
        QCOMPARE(right_of(*rtl, widget<QWidget>(*rtl, "sound_button")), start);
        QCOMPARE(right_of(*rtl, label_reading(*rtl, "SETTINGS:")), start);
        QVERIFY(right_of(*rtl, row_checkbox(*rtl, 0)) > right_of(*rtl, site_label(*rtl, 0)));
        QVERIFY(right_of(*rtl, site_label(*rtl, 0)) > right_of(*rtl, remove_button(*rtl, 0)));

        // And everything else as in a mirror: each widget's place, and
        // where its text is drawn in it. Every one out of place is named.
        const QVector<Placed> right_to_left = placement(*rtl);
        QCOMPARE(right_to_left.size(), left_to_right.size());
        QStringList wrong;
        for (int i = 0; i < right_to_left.size(); ++i) {
            const Placed &mirrored = right_to_left.at(i);
            const Placed &straight = left_to_right.at(i);
            QCOMPARE(mirrored.what, straight.what);
            const QRect expected(column_width - straight.rect.x() - straight.rect.width(),
                                 straight.rect.y(), straight.rect.width(), straight.rect.height());
            if (mirrored.rect != expected) {
                wrong.append(QStringLiteral("%1 at x %2, y %3 (%4 wide), not at x %5, y %6")
                                 .arg(mirrored.what)
                                 .arg(mirrored.rect.x())
                                 .arg(mirrored.rect.y())
                                 .arg(mirrored.rect.width())
                                 .arg(expected.x())
                                 .arg(expected.y()));
                continue;
            }
            if (mirrored.ink.blank() != straight.ink.blank()) {
                wrong.append(mirrored.what +
                             QStringLiteral(" draws its text in one direction only"));
                continue;
            }
            if (straight.ink.blank())
                continue;
            // Glyphs are not mirrored: their bearings may move the ink a
            // little. Centred text keeps its place, whatever its bearings
            // (Windows' fonts put 4 px more on one side of the banner).
            const int w = straight.rect.width();
            const int left = straight.centred ? straight.ink.left : w - 1 - straight.ink.right;
            const int right = straight.centred ? straight.ink.right : w - 1 - straight.ink.left;
            if (std::abs(mirrored.ink.left - left) > 3 || std::abs(mirrored.ink.right - right) > 3)
                wrong.append(QStringLiteral("%1 draws its text at %2 to %3 of %4, not at %5 to %6")
                                 .arg(mirrored.what)
                                 .arg(mirrored.ink.left)
                                 .arg(mirrored.ink.right)
                                 .arg(w)
                                 .arg(left)
                                 .arg(right));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
    }
};

KORVANE_TEST_MAIN(TestUiRightToLeft)
#include "test_ui_right_to_left.moc"
