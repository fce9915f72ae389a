#pragma once

#include "gui/item_list_layout.h"

namespace korvane {

// A row of items whose last one, when the room is too narrow for it beside
// the others at their preferred widths, goes on a second line of its own, at
// the right (at the left, as the whole row is mirrored, in a right-to-left
// window). The other items keep their preferred widths; expanding ones (a
// stretch) share what is left. Its narrowest width is that of the longer of
// the two lines at their smallest.
class TrailingRow : public ItemListLayout {
    Q_OBJECT
public:
    TrailingRow(int spacing, int line_spacing);

    // Keeps the last item on the first line however narrow the room, where
    // it then shortens (a screen too short for the second line).
    void keep_on_one_line();

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The leading items: all but the last, at their preferred and smallest.
    QSize lead_size(bool smallest) const;
    QSize lead_hint() const;
    QSize lead_minimum() const;
    QLayoutItem *trailing() const;
    bool on_one_line(int width) const;
    void arrange_lead(const QRect &rect) const;

    int line_spacing_;
    bool one_line_ = false;
};

} // namespace korvane
