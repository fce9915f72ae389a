#pragma once

#include <QLayout>
#include <QList>

namespace korvane {

// The items of a hand-made layout, in order and owned by it; the layout
// itself says where they go.
class ItemListLayout : public QLayout {
public:
    ~ItemListLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

protected:
    const QList<QLayoutItem *> &items() const { return items_; }
    // Gives `item` the place `rect`, reckoned as in a left-to-right row: in
    // a right-to-left window mirrored within the layout's geometry, so that
    // the first item is at the right, as in the toolkit's own rows.
    void place(QLayoutItem *item, const QRect &rect) const;

private:
    QList<QLayoutItem *> items_;
};

} // namespace korvane
