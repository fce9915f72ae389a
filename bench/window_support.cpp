#include "bench/window_support.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>

namespace korvane::bench {

store::Settings quiet_settings(qint64 timeout_seconds)
{
    store::Settings settings;
    settings.sound_enabled = false;
    settings.timeout_seconds = timeout_seconds;
    return settings;
}

void seed_store(const QString &home, const QStringList &sites, const store::Settings &settings)
{
    // Whatever an earlier run left goes first, so the store holds only the rows written below.
    QDir(store::store_folder(home)).removeRecursively();
    store::Database db = store::open_store(store::store_file(home));
    std::vector<store::Site> rows;
    rows.reserve(static_cast<std::size_t>(sites.size()));
    for (const QString &url : sites)
        rows.push_back({url, true});
    store::in_transaction(db.get(), [&] {
        store::replace_websites(db.get(), rows);
        store::write_settings(db.get(), settings);
    });
}

void use_home(const QString &home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("KORVANE_TEST_HOME", QFile::encodeName(home));
}

QStringList numbered_urls(const QString &base, int count, const QString &suffix)
{
    QStringList urls;
    urls.reserve(count);
    for (int i = 0; i < count; ++i)
        urls.append(base + QString::number(i) + suffix);
    return urls;
}

PaintWatch::PaintWatch()
{
    qApp->installEventFilter(this);
}
PaintWatch::~PaintWatch()
{
    qApp->removeEventFilter(this);
}

// The count starts again from zero, so the paints_before for settle_until_painted has to be read
// after this call.
void PaintWatch::watch(QWidget *window)
{
    window_ = window;
    paints_ = 0;
}

bool PaintWatch::eventFilter(QObject *object, QEvent *event)
{
    // The filter sees events of other objects too, so the type is checked before the cast. The
    // QPointer turns null once the window is deleted, which stops the count.
    if (event->type() == QEvent::Paint && window_ && object->isWidgetType() &&
        static_cast<QWidget *>(object)->window() == window_)
        ++paints_;
    return false;
}

bool settle_until_painted(const PaintWatch &watch, int paints_before)
{
    // One round handles what the last one posted: a layout request posts an
    // update request, whose handling paints the whole frame at once.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (watch.paints() > paints_before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return true;
        }
    }
    return false;
}

namespace {

// A widget of one of the program's own classes counts as the Qt class it is
// built on: the bare window is made of plain Qt widgets only. Its list is a
// QListWidget, the program's a QListView: both count as the view.
QString qt_class_of(const QWidget *widget)
{
    const QMetaObject *meta = widget->metaObject();
    const auto is_qt = [](const QMetaObject *of) {
        const QLatin1String name(of->className());
        return name.startsWith(QLatin1Char('Q')) && !QString(name).contains(QLatin1String("::"));
    };
    while (!is_qt(meta) && meta->superClass())
        meta = meta->superClass();
    // A list widget is a list view over its own items: the program's list
    // is the view over its model.
    if (QLatin1String(meta->className()) == QLatin1String("QListWidget") && meta->superClass())
        meta = meta->superClass();
    return QString::fromLatin1(meta->className());
}

} // namespace

QMap<QString, int> widget_census(const QWidget *window)
{
    QMap<QString, int> census;
    for (const QWidget *widget : window->findChildren<QWidget *>())
        ++census[qt_class_of(widget)];
    return census;
}

QString census_difference(const QMap<QString, int> &a, const QMap<QString, int> &b)
{
    QStringList differences;
    QStringList names = a.keys() + b.keys();
    names.removeDuplicates();
    for (const QString &name : qAsConst(names)) {
        // A class missing on one side reads as 0: three QLabel against four and an extra QFrame
        // give "QLabel 3/4, QFrame 0/1".
        if (a.value(name) != b.value(name))
            differences.append(
                QStringLiteral("%1 %2/%3").arg(name).arg(a.value(name)).arg(b.value(name)));
    }
    return differences.join(QStringLiteral(", "));
}

} // namespace korvane::bench
