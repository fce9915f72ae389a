/*
 * Sets items in order and starts a new line whenever the next one no longer fits. One routine,
 * arrange(), both measures and places, so the height promised for a width is the height used when
 * that width is given. Items that report themselves empty take neither width nor spacing, and
 * sizes come from the items' size hints, asked again on each pass.
 */
#include "gui/wrapping_row.h"

#include <QWidget>

#include <algorithm>

namespace korvane {

WrappingRow::WrappingRow(int spacing, int line_spacing)
    : line_spacing_(line_spacing)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

void WrappingRow::add_layout(QLayout *layout)
{
    // Makes the nested layout a child of this one, so its widgets end up in this layout's parent
    // widget.
    addChildLayout(layout);
    addItem(layout);
}

Qt::Orientations WrappingRow::expandingDirections() const
{
    return {};
}

bool WrappingRow::hasHeightForWidth() const
{
    return true;
}

int WrappingRow::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRow::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items()) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? spacing() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width, height};
}

QSize WrappingRow::minimumSize() const
{
    // The best place to break into two lines: the wider line as narrow as it
    // can be.
    QVector<int> widths;
    for (const QLayoutItem *item : items()) {
        if (!item->isEmpty())
            widths.append(item->sizeHint().width());
    }
    auto line_width = [&](int from, int to) {
        int width = 0;
        for (int i = from; i < to; ++i)
            width += (i > from ? spacing() : 0) + widths.at(i);
        return width;
    };
    // One line is the starting bound, so a single item or none needs no split. Widths 50, 30 and
    // 40 with spacing 10 take 140 on one line, 80 split after the first and 90 after the second:
    // 80 wins, and arrange() breaks at the same place.
    int narrowest = line_width(0, widths.size());
    for (int split = 1; split < widths.size(); ++split)
        narrowest =
            std::min(narrowest, std::max(line_width(0, split), line_width(split, widths.size())));
    return {narrowest, heightForWidth(narrowest)};
}

void WrappingRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRow::arrange(const QRect &rect, bool apply) const
{
    // First the lines: which items each holds and how high it is.
    struct Line {
        int first;
        int end;
        int height;
    };
    QVector<Line> lines;
    int x = 0;
    for (int i = 0; i < items().size(); ++i) {
        const QLayoutItem *item = items().at(i);
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The first item, and one that does not fit after the others, starts a line.
        if (lines.isEmpty() || x + spacing() + hint.width() > rect.width()) {
            // An item wider than the whole rect still gets a line and runs past its edge.
            lines.append({i, i + 1, hint.height()});
            x = hint.width();
            continue;
        }
        Line &line = lines.last();
        line.end = i + 1;
        line.height = std::max(line.height, hint.height());
        x += spacing() + hint.width();
    }

    int y = rect.y();
    for (const Line &line : qAsConst(lines)) {
        if (apply) {
            int left = rect.x();
            for (int i = line.first; i < line.end; ++i) {
                QLayoutItem *item = items().at(i);
                // A line's range can span empty items that the first pass skipped.
                if (item->isEmpty())
                    continue;
                const int width = item->sizeHint().width();
                place(item, QRect(left, y, width, line.height));
                left += width + spacing();
            }
        }
        y += line.height + line_spacing_;
    }
    // The loop adds spacing after the last line too, so it comes off here; without lines the
    // height is 0, not minus the spacing.
    return lines.isEmpty() ? 0 : y - line_spacing_ - rect.y();
}

} // namespace korvane
