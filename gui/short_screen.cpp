/*
 * Shrinks the window's column for short screens in two steps, changing the layout and widgets in
 * place.
 */
#include "gui/short_screen.h"

#include "gui/status_banner.h"
#include "gui/trailing_row.h"
#include "ui/looks.h"

#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QWidget>

namespace korvane::short_screen {

// For 3 rows and a frame width of 1: 120 + 14 + 2 = 136 px.
int list_height(const QListView *list, int rows)
{
    // Each row 40 px; the list's padding (5 px) and border (2 px) above and
    // below, and its frame.
    return rows * 40 + 2 * (5 + 2) + 2 * list->frameWidth();
}

int make_column_compact(QWidget *central, QListView *list)
{
    list->setMinimumHeight(list_height(list, 1));
    QLayout *column = central->layout();
    column->setSpacing(4);
    // Stays 0 when the column holds no TrailingRow.
    int width = 0;
    if (auto *controls = central->findChild<TrailingRow *>()) {
        controls->keep_on_one_line();
        const QMargins margins = column->contentsMargins();
        // Asked for after the switch to one line, so that the hint is for that arrangement.
        width = controls->sizeHint().width() + margins.left() + margins.right();
    }
    // Lays out at once, so sizes read right after the call are current.
    column->activate();
    return width;
}

void make_column_least(QWidget *central, StatusBanner &banner)
{
    for (const char *name : {"title_label", "site_prompt", "list_heading"})
        if (auto *heading = central->findChild<QLabel *>(QLatin1String(name)))
            heading->setStyleSheet(looks::dark_blue_heading("0px"));
    banner.keep_least_room();
    QLayout *column = central->layout();
    QMargins margins = column->contentsMargins();
    margins.setTop(8);
    margins.setBottom(8);
    column->setContentsMargins(margins);
    column->activate();
}

} // namespace korvane::short_screen
