#pragma once

class QListView;

namespace korvane {

// Gives the site list and its rows their accessible interfaces: each row is
// a list item that says its URL and state, and a row with its widgets holds
// its check box, link and REMOVE button as its children. Called once the
// list has its name; installing again changes nothing.
void install_site_list_accessibility(QListView *list);

} // namespace korvane
