#include "gui/status_labels.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace korvane {

namespace {

// A label whose text is read as one of its texts for the tool, under a role
// of its own.
class LabelAccessible : public QAccessibleWidget {
public:
    LabelAccessible(QLabel *label, QAccessible::Role role, QAccessible::Text shown_as)
        : QAccessibleWidget(label, role)
        , shown_as_(shown_as)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == shown_as_)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

private:
    QAccessible::Text shown_as_;
};

QAccessibleInterface *status_label_accessible(const QString &class_name, QObject *object)
{
    if (class_name == QLatin1String(BannerLabel::staticMetaObject.className()))
        return new LabelAccessible(static_cast<BannerLabel *>(object), QAccessible::StatusBar,
                                   QAccessible::Name);
    if (class_name == QLatin1String(CountdownLabel::staticMetaObject.className()))
        return new LabelAccessible(static_cast<CountdownLabel *>(object), QAccessible::StaticText,
                                   QAccessible::Description);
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
