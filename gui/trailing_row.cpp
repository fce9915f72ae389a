/*
 * Measures and places a row that breaks before its last item when the width cannot hold both
 * parts. The size queries and setGeometry decide through the same on_one_line and lead measures,
 * so the height reported for a width and the placing at that width agree on the break. setGeometry
 * places the last item itself and leaves the others to arrange_lead, which skips and spaces items
 * just as lead_size does.
 */
#include "gui/trailing_row.h"

#include <QWidget>

#include <algorithm>

namespace korvane {

namespace {

// A spacer takes room but no spacing, as in the toolkit's box layouts; a
// hidden widget takes neither.
bool takes_no_room(const QLayoutItem *item)
{
    // A spacer reports itself empty too, so emptiness alone would drop the stretches; spacerItem()
    // is not const, hence the cast.
    return item->isEmpty() && !const_cast<QLayoutItem *>(item)->spacerItem();
}

bool takes_spacing(const QLayoutItem *item)
{
    return !item->isEmpty();
}

} // namespace

TrailingRow::TrailingRow(int spacing, int line_spacing)
    : line_spacing_(line_spacing)
{
    setSpacing(spacing);
    // The measures and the placing below count no margins.
    setContentsMargins(0, 0, 0, 0);
}

void TrailingRow::keep_on_one_line()
{
    one_line_ = true;
    // The minimum width and the height for a width both depend on the flag.
    invalidate();
}

Qt::Orientations TrailingRow::expandingDirections() const
{
    return Qt::Horizontal;
}

QLayoutItem *TrailingRow::trailing() const
{
    QLayoutItem *last = items().isEmpty() ? nullptr : items().last();
    // Null for a hidden or spacer last item as for a row without items: no gap or second line is
    // then counted.
    return last && !last->isEmpty() ? last : nullptr;
}

QSize TrailingRow::lead_size(bool smallest) const
{
    int width = 0;
    int height = 0;
    bool spaced = false;
    for (int i = 0; i + 1 < items().size(); ++i) {
        const QLayoutItem *item = items().at(i);
        if (takes_no_room(item))
            continue;
        if (takes_spacing(item)) {
            // Spacing goes before each widget but the first: widths 40, a stretch of 0 and 60 with
            // spacing 6 make 106.
            width += spaced ? spacing() : 0;
            spaced = true;
        }
        width += smallest ? item->minimumSize().width() : item->sizeHint().width();
        // The preferred height even when the smallest is asked for: only widths are squeezed.
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize TrailingRow::lead_hint() const
{
    return lead_size(false);
}

QSize TrailingRow::lead_minimum() const
{
    return lead_size(true);
}

bool TrailingRow::on_one_line(int width) const
{
    const QLayoutItem *last = trailing();
    // With a lead minimum of 100, spacing 6 and a last item preferring 80, a width of 186 keeps
    // one line and 185 breaks it.
    return !last || one_line_ ||
           lead_minimum().width() + spacing() + last->sizeHint().width() <= width;
}

bool TrailingRow::hasHeightForWidth() const
{
    return true;
}

int TrailingRow::heightForWidth(int width) const
{
    const int lead = lead_hint().height();
    const QLayoutItem *last = trailing();
    if (!last)
        return lead;
    const int tail = last->sizeHint().height();
    return on_one_line(width) ? std::max(lead, tail) : lead + line_spacing_ + tail;
}

QSize TrailingRow::sizeHint() const
{
    const QSize lead = lead_hint();
    const QLayoutItem *last = trailing();
    if (!last)
        return lead;
    const QSize tail = last->sizeHint();
    return {lead.width() + spacing() + tail.width(), std::max(lead.height(), tail.height())};
}

QSize TrailingRow::minimumSize() const
{
    const QLayoutItem *last = trailing();
    const int tail = last ? last->minimumSize().width() : 0;
    const int width = one_line_ && last ? lead_minimum().width() + spacing() + tail
                                        : std::max(lead_minimum().width(), tail);
    // The height is taken at this narrowest width, so where that breaks the row it covers both
    // lines.
    return {width, heightForWidth(width)};
}

void TrailingRow::arrange_lead(const QRect &rect) const
{
    // Each item at its preferred width, the expanding ones sharing the rest;
    // where even that is too wide, each at its smallest.
    const int lead = items().size() - 1;
    const bool squeezed = lead_hint().width() > rect.width();
    // Counted with the tests of the placing loop below, so that `shared` reaches this number at
    // the last expanding item.
    int expanding = 0;
    for (int i = 0; i < lead; ++i)
        if (!takes_no_room(items().at(i)) &&
            (items().at(i)->expandingDirections() & Qt::Horizontal))
            ++expanding;
    const int slack = std::max(0, rect.width() - (squeezed ? lead_minimum() : lead_hint()).width());

    int x = rect.x();
    int shared = 0;
    bool spaced = false;
    for (int i = 0; i < lead; ++i) {
        QLayoutItem *item = items().at(i);
        if (takes_no_room(item))
            continue;
        if (takes_spacing(item)) {
            x += spaced ? spacing() : 0;
            spaced = true;
        }
        int width = squeezed ? item->minimumSize().width() : item->sizeHint().width();
        // A slack of 10 among three expanding items gives 3, 3 and 4.
        if (item->expandingDirections() & Qt::Horizontal) {
            // The last one takes what rounding leaves.
            const int share = ++shared == expanding ? slack - slack / expanding * (expanding - 1)
                                                    : slack / expanding;
            width += share;
        }
        place(item, QRect(x, rect.y(), width, rect.height()));
        x += width;
    }
}

void TrailingRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QLayoutItem *last = trailing();
    if (!last) {
        arrange_lead(rect);
        return;
    }
    const int wanted = last->sizeHint().width();
    if (on_one_line(rect.width())) {
        // The last item at its preferred width where there is room for it,
        // at the right; the others in what it leaves.
        const int width = std::min(wanted, rect.width() - lead_minimum().width() - spacing());
        // Only a row kept on one line shortens its last item: in a width of 150, with a lead
        // minimum of 100, spacing 6 and 80 wanted, it gets 44 and the lead 100.
        arrange_lead(QRect(rect.x(), rect.y(), rect.width() - width - spacing(), rect.height()));
        // QRect::right() is the last column inside the rectangle, hence the + 1.
        place(last, QRect(rect.right() - width + 1, rect.y(), width, rect.height()));
        return;
    }
    const int lead_height = lead_hint().height();
    arrange_lead(QRect(rect.x(), rect.y(), rect.width(), lead_height));
    const int width = std::min(wanted, rect.width());
    place(last, QRect(rect.right() - width + 1, rect.y() + lead_height + line_spacing_, width,
                      last->sizeHint().height()));
}

} // namespace korvane
