#include "gui/status_labels.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace korvane {

namespace {

class BannerAccessible : public QAccessibleWidget {
public:
    explicit BannerAccessible(QLabel *banner)
        : QAccessibleWidget(banner, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

class CountdownAccessible : public QAccessibleWidget {
public:
    explicit CountdownAccessible(QLabel *countdown)
        : QAccessibleWidget(countdown, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *status_label_accessible(const QString &class_name, QObject *object)
{
    if (class_name == QLatin1String(BannerLabel::staticMetaObject.className()))
        return new BannerAccessible(static_cast<BannerLabel *>(object));
    if (class_name == QLatin1String(CountdownLabel::staticMetaObject.className()))
        return new CountdownAccessible(static_cast<CountdownLabel *>(object));
    return nullptr;
}

} // namespace

BannerLabel::BannerLabel(QWidget *parent)
    : QLabel(parent)
{
}

CountdownLabel::CountdownLabel(QWidget *parent)
    : QLabel(parent)
{
    // With a name of its own, a new text tells the assistive tools nothing.
    setAccessibleName(tr("Next check"));
}

void install_status_label_accessibles()
{
    // Qt keeps each factory once, however often it is installed.
    QAccessible::installFactory(&status_label_accessible);
}

} // namespace korvane
