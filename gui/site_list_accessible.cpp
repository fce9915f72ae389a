/*
 * Presents the site list to screen readers as one list item per model row, whether or not the row
 * has widgets at the moment. The factory answers Qt's requests with a SiteListAccessible for the
 * list and a RealisedRow for a row widget. A row without a widget gets a FarRow, which the list's
 * child() makes on request and keeps by row number. Both kinds of row take their name and
 * description from the model through row_text().
 */
#include "gui/site_list_accessible.h"

#include "gui/site_rows.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <map>

namespace korvane {

namespace {

// The list's name (main_window_layout.cpp); a row is a plain widget in its
// viewport (site_rows.cpp).
const char list_name[] = "website_list";

QListView *list_of_row(const QWidget *row)
{
    // A row widget sits in its list's viewport.
    QWidget *viewport = row->parentWidget();
    // The factory is asked about plain widgets of the whole program, so the viewport and the
    // list's name are both checked; null leaves the widget to the default interface.
    auto *list = viewport ? qobject_cast<QListView *>(viewport->parentWidget()) : nullptr;
    return list && list->viewport() == viewport && list->objectName() == QLatin1String(list_name)
               ? list
               : nullptr;
}

// The row's name and description come from the model: read when a screen
// reader asks, never pushed at every result.
QString row_text(const QListView *list, int row, QAccessible::Text what)
{
    const QAbstractItemModel *model = list->model();
    // RealisedRow::row() gives -1 when it finds no SiteRows, and the text is then empty.
    if (!model || row < 0)
        return {};
    const QModelIndex index = model->index(row, 0);
    if (what == QAccessible::Name)
        return model->data(index, Qt::AccessibleTextRole).toString();
    if (what == QAccessible::Description)
        return model->data(index, Qt::AccessibleDescriptionRole).toString();
    return {};
}

// The parts of a row a screen reader moves through, in the order Tab takes.
QList<QWidget *> parts_of(const QWidget *row)
{
    // A missing part is left out and the later ones move up: without the label, the button is
    // child 1 instead of 2. child() and indexOfChild() agree because both count in this list.
    QList<QWidget *> parts;
    if (auto *box = row->findChild<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly))
        parts.append(box);
    if (auto *link =
            row->findChild<QLabel *>(QStringLiteral("site_label"), Qt::FindDirectChildrenOnly))
        parts.append(link);
    if (auto *button = row->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        parts.append(button);
    return parts;
}

// A row with its widgets: the row widget's own interface, so that its check
// box, link and button, whose parent widget it is, find it as their parent.
class RealisedRow : public QAccessibleWidget {
public:
    RealisedRow(QWidget *row, QListView *list)
        : QAccessibleWidget(row, QAccessible::ListItem)
        , list_(list)
    {
    }

    int row() const
    {
        // Looked up on each call instead of stored, since adding or removing a site shifts the
        // rows after it.
        const auto *rows =
            list_ ? list_->findChild<SiteRows *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return rows ? rows->row_of(widget()) : -1;
    }

    // The list pointer turns null when the list is destroyed, and the row then reports itself
    // invalid.
    bool isValid() const override { return QAccessibleWidget::isValid() && list_; }
    QString text(QAccessible::Text what) const override
    {
        if (what == QAccessible::Name || what == QAccessible::Description)
            return list_ ? row_text(list_, row(), what) : QString();
        return QAccessibleWidget::text(what);
    }
    QAccessibleInterface *parent() const override
    {
        // The base class would answer with the parent widget, which is the viewport. Naming the
        // list keeps this in step with SiteListAccessible::child().
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    int childCount() const override { return int(parts_of(widget()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        // value() gives null for an index out of range, where at() or [] would be an error.
        QWidget *part = parts_of(widget()).value(index);
        return part ? QAccessible::queryAccessibleInterface(part) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(parts_of(widget()).indexOf(qobject_cast<QWidget *>(child->object())))
                     : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QWidget *part : parts_of(widget())) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(part);
            // Both the point and rect() are in screen coordinates, so they compare without
            // mapping.
            if (face && face->rect().contains(x, y))
                return face;
        }
        return nullptr;
    }

private:
    QPointer<QListView> list_;
};

// A row far from the view, without widgets: only its name and description.
class FarRow : public QAccessibleInterface {
public:
    FarRow(QListView *list, const QModelIndex &index)
        : list_(list)
        , index_(index)
    {
    }

    int row() const { return index_.row(); }

    bool isValid() const override { return list_ && index_.isValid(); }
    // With no object behind it, there is none whose destruction would end this interface;
    // SiteListAccessible has to delete it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return list_ && list_->window() ? list_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text what) const override
    {
        return isValid() ? row_text(list_, row(), what) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() is relative to the viewport, while an accessible rectangle has to be in
        // screen coordinates.
        const QRect place = list_->visualRect(index_);
        return {list_->viewport()->mapToGlobal(place.topLeft()), place.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // A row scrolled out of view stays a child of the list and is only marked invisible.
        state.invisible =
            !isValid() || !list_->viewport()->rect().intersects(list_->visualRect(index_));
        return state;
    }

private:
    QPointer<QListView> list_;
    // Persistent, so it follows its row as the model inserts or removes others and turns invalid
    // when the row itself goes. child() relies on both.
    QPersistentModelIndex index_;
};

// The list: one list item per site, in list order.
class SiteListAccessible : public QAccessibleWidget {
public:
    explicit SiteListAccessible(QListView *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~SiteListAccessible() override
    {
        // The FarRows belong to this list. Ids are kept instead of pointers, so one that is
        // already gone is looked up as null and not deleted twice.
        for (const auto &[row, id] : far_rows_) {
            if (QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    QListView *list() const { return static_cast<QListView *>(widget()); }

    int childCount() const override
    {
        const QAbstractItemModel *model = list()->model();
        return model ? model->rowCount() : 0;
    }

    QAccessibleInterface *child(int row) const override
    {
        if (row < 0 || row >= childCount())
            return nullptr;
        const QModelIndex index = list()->model()->index(row, 0);
        if (QWidget *made = list()->indexWidget(index))
            return QAccessible::queryAccessibleInterface(made);
        // Made as a screen reader visits the row, and kept while it stays
        // the same row.
        const auto had = far_rows_.find(row);
        if (had != far_rows_.end()) {
            auto *far = static_cast<FarRow *>(QAccessible::accessibleInterface(had->second));
            // Once the model has removed a site above row 5, the FarRow stored under 5 has an
            // index of 4. It no longer matches its key, so it is deleted and a new one is made for
            // the present row 5.
            if (far && far->isValid() && far->row() == row)
                return far;
            if (far)
                QAccessible::deleteAccessibleInterface(had->second);
            far_rows_.erase(had);
        }
        auto *far = new FarRow(list(), index);
        // Registering puts the interface in Qt's cache and gives the id by which it is found and
        // deleted later.
        far_rows_[row] = QAccessible::registerAccessibleInterface(far);
        return far;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Qt caches one interface per object, so comparing the parent with this tells whether the
        // row belongs to this list.
        if (const auto *made = dynamic_cast<const RealisedRow *>(child))
            return made->parent() == this ? made->row() : -1;
        if (const auto *far = dynamic_cast<const FarRow *>(child))
            return far->isValid() && far->parent() == this ? far->row() : -1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // A point on the frame or a scroll bar lies outside the viewport and gives null, as does
        // the empty space below the last row.
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!list()->viewport()->rect().contains(at))
            return nullptr;
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    // Mutable because child() is const but adds and drops entries. The key is the row number at
    // the time the entry was made.
    mutable std::map<int, QAccessible::Id> far_rows_;
};

// Qt asks with the object's class name and then with those of its base classes, so subclasses of
// QListView and QWidget get here too. Null lets Qt go on looking.
QAccessibleInterface *site_list_factory(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (key == QLatin1String("QListView") && object->objectName() == QLatin1String(list_name))
        return new SiteListAccessible(static_cast<QListView *>(object));
    if (key == QLatin1String("QWidget")) {
        auto *row = static_cast<QWidget *>(object);
        if (QListView *list = list_of_row(row))
            return new RealisedRow(row, list);
    }
    return nullptr;
}

} // namespace

void install_site_list_accessibility(QListView *list)
{
    QAccessible::installFactory(&site_list_factory);
    // A screen reader listening may have had the list's interface made while
    // it had no name yet: it is made again, as ours.
    if (!QAccessible::isActive())
        return;
    // The list must already have its object name here, or the factory passes it over.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
    if (made && !dynamic_cast<SiteListAccessible *>(made)) {
        // Deleting the interface also takes it out of the cache; otherwise the next query would
        // return the same one without asking the factory.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(list);
    }
}

} // namespace korvane
