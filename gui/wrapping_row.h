#pragma once

#include "gui/item_list_layout.h"

namespace korvane {

// A row of items, in order, that continues on a second line when the room is
// too narrow for one: each item keeps its preferred width, a line is as high
// as its highest item. Its narrowest width is the one in which the items
// still fit on two lines. In a right-to-left window each line starts at the
// right.
class WrappingRow : public ItemListLayout {
    Q_OBJECT
public:
    WrappingRow(int spacing, int line_spacing);

    void add_layout(QLayout *layout);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false) and
    // returns the height used.
    int arrange(const QRect &rect, bool apply) const;
    int line_spacing_;
};

} // namespace korvane
