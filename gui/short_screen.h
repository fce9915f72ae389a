#pragma once

class QListView;
class QWidget;

namespace korvane {
class StatusBanner;
}

namespace korvane::short_screen {

// The site list's height for `rows` whole rows of 40 px, with its padding
// and frame.
int list_height(const QListView *list, int rows);

// Makes the white column as short as it goes, for a screen with less room
// than its usual smallest height (a 1080-line screen at 175 %): the list
// down to one row, the sections 4 px apart, and the status line kept beside
// the countdown, shortened where even that is too narrow. Returns the width
// at which the status line shows whole there.
int make_column_compact(QWidget *central, QListView *list);

// The next step, for a screen too short even for that (the same screen with
// the taller fonts Wine gives): the headings give up the room below them,
// the banner its margins and half its padding, and the column its margins
// above and below down to 8 px.
void make_column_least(QWidget *central, StatusBanner &banner);

} // namespace korvane::short_screen
