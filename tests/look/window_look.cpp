#include "tests/look/window_look.h"

#include "gui/main_window.h"
#include "gui/status_banner.h"
#include "storage/store.h"
#include "tests/support/deliver_result.h"
#include "tests/support/first_result.h"
#include "tests/support/store_seeder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace korvane::look {

using korvane::testing::widget;

namespace {

QString site(const char *path)
{
    // A port where nothing listens: the first sweep ends at once.
    return QStringLiteral("http://127.0.0.1:9/") + QLatin1String(path);
}

void seed_store()
{
    QDir(store::store_folder(QDir::homePath())).removeRecursively();
    const std::vector<store::Site> sites{{site("index.html"), true}, {site("status"), true},
                                         {site("api"), true},        {site("shop"), true},
                                         {site("staging"), false},   {site("blog"), true}};
    store::Settings settings;
    settings.sound_enabled = false;
    korvane::testing::seed_store_file(store::store_file(QDir::homePath()), sites, settings);
}

bool matches_nearby(const QImage &from, const QImage &in, int x, int y, int tolerance, int reach)
{
    const QRgb pixel = from.pixel(x, y);
    for (int dy = -reach; dy <= reach; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= in.height())
            continue;
        for (int dx = -reach; dx <= reach; ++dx) {
            const int xx = x + dx;
            if (xx < 0 || xx >= in.width())
                continue;
            const QRgb other = in.pixel(xx, yy);
            if (std::abs(qRed(pixel) - qRed(other)) <= tolerance &&
                std::abs(qGreen(pixel) - qGreen(other)) <= tolerance &&
                std::abs(qBlue(pixel) - qBlue(other)) <= tolerance)
                return true;
        }
    }
    return false;
}

// `b` at the size of `a`, when the two are close enough in size.
QImage fitted(const QImage &a, const QImage &b, const Tolerance &tolerance)
{
    if (std::abs(a.width() - b.width()) > tolerance.size ||
        std::abs(a.height() - b.height()) > tolerance.size || a.isNull() || b.isNull())
        return QImage();
    return b.convertToFormat(QImage::Format_RGB32)
        .scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Each pixel of either picture (same size) that nothing near it in the other matches.
template <typename Visit>
void visit_differences(const QImage &left, const QImage &right, const Tolerance &tolerance,
                       Visit &&visit)
{
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            if (!matches_nearby(left, right, x, y, tolerance.channel, tolerance.reach) ||
                !matches_nearby(right, left, x, y, tolerance.channel, tolerance.reach))
                visit(x, y);
        }
    }
}

QString describe_widget(const QWidget &widget)
{
    QStringList parts{QString::fromLatin1(widget.metaObject()->className()), widget.objectName()};
    bool draws_text = true;
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        parts << label->text();
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
        parts << button->text() << QString::number(int(button->isChecked()));
        draws_text = !button->text().isEmpty(); // the rows' bare checkboxes
    } else if (const auto *input = qobject_cast<const QLineEdit *>(&widget))
        parts << input->text() << input->placeholderText();
    else
        draws_text = false;
    parts << widget.styleSheet() << QString::number(int(widget.isEnabled()));
    // Containers (and buttons without a text) draw no text; Qt 6 hands them
    // a style sheet's font, Qt 5 only the widgets that draw it.
    if (draws_text) {
        const QFont font = widget.font();
        parts << font.family() << QString::number(font.pointSizeF())
              << QString::number(font.pixelSize()) << QString::number(int(font.bold()));
    }
    return parts.join(QLatin1String(" | "));
}

bool has_visible_children(const QWidget &widget)
{
    const QList<QWidget *> children =
        widget.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(),
                       [](const QWidget *child) { return child->isVisible(); });
}

// The widgets below `parent`, depth first, in the order they were made; a
// list's rows top to bottom, as the list makes them in an order of its own
// (those near the view first, a few at a time).
void describe_children(const QWidget &parent, Look &look)
{
    QList<QWidget *> children =
        parent.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (qobject_cast<const QAbstractItemView *>(parent.parentWidget()))
        std::stable_sort(children.begin(), children.end(),
                         [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    for (QWidget *widget : children) {
        if (widget->isVisible()) {
            look.widgets << describe_widget(*widget);
            if (!has_visible_children(*widget))
                look.parts << widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        describe_children(*widget, look);
    }
}

Look describe(KorvaneGUI &window)
{
    Look look;
    describe_children(window, look);
    // Inside the input's border and its rounded corners.
    const QRect inside = widget<QLineEdit>(window, "site_input")->rect().adjusted(6, 6, -6, -6);
    look.placeholder = ink_colour(widget<QLineEdit>(window, "site_input")->grab(inside).toImage());
    return look;
}

} // namespace

void fix_fonts()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    // A blinking cursor would be caught on or off at random.
    QApplication::setCursorFlashTime(0);
}

Look grab_window(Failing failing)
{
    seed_store();
    auto gui = std::make_unique<KorvaneGUI>();
    // The first sweep's own result first; the fixed one replaces it.
    if (!korvane::testing::wait_first_result(*gui))
        return {};
    QStringList available{site("index.html"), site("status"), site("shop"), site("blog")};
    QStringList unavailable{site("api"), site("staging")};
    if (failing == Failing::two) {
        available.removeAll(site("shop"));
        unavailable.append(site("shop"));
    }
    auto *banner = gui->findChild<korvane::StatusBanner *>(QStringLiteral("status_banner"));
    if (!banner)
        return {};
    const auto hold_timers = [&] {
        for (QTimer *timer : {&banner->list_flasher(), &banner->alert_flasher(),
                              gui->session().countdown_timer()}) {
            if (timer)
                timer->stop();
        }
    };
    hold_timers();
    korvane::testing::deliver_result(*gui, available, unavailable);
    hold_timers(); // the result starts the banner's flashing again
    // A list flasher tick may have come between the first result and this
    // one: ticked on to the red phase, every failing row has the red look.
    do
        banner->tick_list_flash();
    while (!banner->flash_state());
    // The countdown label as the next tick shows it.
    emit gui->session().countdown_changed(gui->session().countdown_seconds());
    gui->show();
    if (!QTest::qWaitForWindowExposed(gui.get()))
        return {};
    // Layouts and rows brought into view settle in posted events.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    return describe(*gui);
}

QColor ink_colour(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    const auto commonest = [](const std::map<QRgb, int> &of) {
        auto best = of.begin();
        for (auto it = of.begin(); it != of.end(); ++it)
            if (it->second > best->second)
                best = it;
        return best == of.end() ? QColor() : QColor(best->first);
    };
    const QColor background = commonest(counts);
    std::map<QRgb, int> ink;
    for (const auto &[rgb, count] : counts) {
        const QColor colour(rgb);
        if (std::abs(colour.red() - background.red()) +
                std::abs(colour.green() - background.green()) +
                std::abs(colour.blue() - background.blue()) >
            3 * 96)
            ink[rgb] = count;
    }
    return commonest(ink);
}

int differing_pixels(const QImage &a, const QImage &b, const Tolerance &tolerance)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = fitted(left, b, tolerance);
    if (right.isNull())
        return -1;
    int count = 0;
    visit_differences(left, right, tolerance, [&](int, int) { ++count; });
    return count;
}

QImage difference_picture(const QImage &a, const QImage &b, const Tolerance &tolerance)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = fitted(left, b, tolerance);
    QImage picture = left;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = 128 + qGray(picture.pixel(x, y)) / 2;
            picture.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    if (!right.isNull())
        visit_differences(left, right, tolerance,
                          [&](int x, int y) { picture.setPixel(x, y, qRgb(255, 0, 0)); });
    return picture;
}

} // namespace korvane::look
