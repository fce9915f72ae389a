#include "gui/item_list_layout.h"

#include <QGuiApplication>
#include <QStyle>
#include <QWidget>

namespace korvane {

ItemListLayout::~ItemListLayout()
{
    // Each item leaves the list before it is deleted: a child layout's
    // destructor (Qt 6) removes itself from this layout as it goes.
    while (!items_.isEmpty())
        delete items_.takeLast();
}

void ItemListLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
    invalidate();
}

int ItemListLayout::count() const
{
    return items_.size();
}

QLayoutItem *ItemListLayout::itemAt(int index) const
{
    return items_.value(index);
}

QLayoutItem *ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem *item = items_.takeAt(index);
    invalidate();
    return item;
}

void ItemListLayout::place(QLayoutItem *item, const QRect &rect) const
{
    const QWidget *owner = parentWidget();
    const Qt::LayoutDirection direction =
        owner ? owner->layoutDirection() : QGuiApplication::layoutDirection();
    item->setGeometry(QStyle::visualRect(direction, geometry(), rect));
}

} // namespace korvane
