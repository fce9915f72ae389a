#include "app/korvane_gui.h"

#include "ui/looks.h"
#include "ui/text_format.h"
#include "ui/web_link.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Which of a row's three keyboard stops holds the focus: 0 the checkbox, 1
// the link, 2 the remove button; -1 when the focus is not on a row.
struct RowFocus {
    int row = -1;
    int part = -1;
};

RowFocus row_focus(QListWidget *list)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !list->viewport()->isAncestorOf(focused))
        return {};
    for (int row = 0; row < list->count(); ++row) {
        QWidget *row_widget = list->itemWidget(list->item(row));
        if (row_widget && row_widget->isAncestorOf(focused)) {
            const int part = qobject_cast<QCheckBox *>(focused)     ? 0
                             : qobject_cast<QPushButton *>(focused) ? 2
                                                                    : 1;
            return {row, part};
        }
    }
    return {};
}

// Puts the focus back on the same stop of the same row after the rows
// changed, or of the last row when there are fewer now.
void restore_focus(KorvaneGUI &gui, const RowFocus &had_focus)
{
    const int row = std::min(had_focus.row, int(gui.row_checkboxes.size()) - 1);
    if (row < 0)
        return;
    QWidget *target = nullptr;
    if (had_focus.part == 0)
        target = gui.row_checkboxes.at(row);
    else if (had_focus.part == 1)
        target = gui.site_labels.at(row);
    else if (QWidget *row_widget = gui.website_list->itemWidget(gui.website_list->item(row)))
        target = row_widget->findChild<QPushButton *>();
    if (target && !target->hasFocus())
        target->setFocus(Qt::OtherFocusReason);
}

// One row: its list item and row widget, made but not yet in the list.
struct Row {
    QListWidgetItem *item = nullptr;
    QWidget *widget = nullptr;
    QCheckBox *checkbox = nullptr;
    QLabel *dot = nullptr;
    QLabel *label = nullptr;
    QPushButton *remove_button = nullptr;
    QString dot_look;
};

Row make_row(KorvaneGUI &gui, const QString &url, bool enabled, bool available)
{
    Row row;
    row.item = new QListWidgetItem(url);
    row.widget = new QWidget;

    row.remove_button = new QPushButton(QStringLiteral("\u2715 REMOVE"), row.widget);
    row.remove_button->setFont(QFont(QStringLiteral("Arial"), 11, QFont::Bold));
    row.remove_button->setStyleSheet(korvane::looks::remove_button());
    row.remove_button->setAccessibleName(QStringLiteral("Remove ") + url);

    row.checkbox = new QCheckBox(row.widget);
    row.checkbox->setChecked(enabled);
    row.checkbox->setStyleSheet(korvane::looks::site_checkbox());
    row.checkbox->setAccessibleName(QStringLiteral("Monitor ") + url);

    row.dot = new QLabel(row.widget);
    row.dot->setObjectName(QStringLiteral("status_indicator"));
    row.dot->setFixedSize(20, 20);
    row.dot_look = korvane::looks::site_dot(enabled, available);
    row.dot->setStyleSheet(row.dot_look);

    row.label = new QLabel(korvane::text::site_label_html(url), row.widget);
    row.label->setObjectName(QStringLiteral("site_label"));
    row.label->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    row.label->setTextFormat(Qt::RichText);
    row.label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    row.label->installEventFilter(&gui);
    // Only web addresses go to the browser; an imported file:// or other
    // scheme is never handed to the desktop.
    QObject::connect(row.label, &QLabel::linkActivated, &gui,
                     [](const QString &link) { korvane::ui::open_web_link(link); });

    // Connected only now, so that building the row switches nothing.
    KorvaneGUI *window = &gui;
    QListWidgetItem *item = row.item;
    QObject::connect(row.remove_button, &QPushButton::clicked, window,
                     [window, item] { window->remove_website(item); });
    QObject::connect(row.checkbox, &QCheckBox::stateChanged, window,
                     [window, url](int state) { window->toggle_website_enabled(url, state); });

    auto *layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->addWidget(row.checkbox);
    layout->addSpacing(5);
    layout->addWidget(row.dot);
    layout->addSpacing(10);
    layout->addWidget(row.label);
    layout->addStretch();
    layout->addWidget(row.remove_button);

    row.item->setSizeHint(row.widget->sizeHint());
    return row;
}

// Sets the row widget on its item, already in the list, and puts its three
// stops after `tab_before`: rows are made after the controls below the list,
// so the focus chain would otherwise reach them last.
void place_row(QListWidget *list, const Row &row, QWidget *tab_before)
{
    list->setItemWidget(row.item, row.widget);
    QWidget::setTabOrder(tab_before, row.checkbox);
    QWidget::setTabOrder(row.checkbox, row.label);
    QWidget::setTabOrder(row.label, row.remove_button);
}

// Whether every row the list shows is whole, with its widgets, and matches
// the list it was built from.
bool rows_intact(const KorvaneGUI &gui)
{
    const int rows = gui.row_websites.size();
    if (gui.website_list->count() != rows || gui.site_labels.size() != rows ||
        gui.status_dots.size() != rows || gui.row_checkboxes.size() != rows ||
        gui.row_dot_looks.size() != rows || gui.row_flash_looks.size() != rows)
        return false;
    for (int row = 0; row < rows; ++row) {
        if (!gui.site_labels.at(row) || !gui.status_dots.at(row) || !gui.row_checkboxes.at(row))
            return false;
    }
    return true;
}

// Brings kept rows to what freshly built ones would show: the checkbox shows
// the flag, the dot the last result, the label has no flasher style, nothing
// is selected. Rows out of view get their looks when they come into view.
void refresh_rows(KorvaneGUI &gui)
{
    const QSet<QString> available(gui.available_sites.cbegin(), gui.available_sites.cend());
    const QSet<QString> unavailable(gui.unavailable_sites.cbegin(), gui.unavailable_sites.cend());
    const QString yellow = korvane::looks::site_dot(false, false);
    const QString green = korvane::looks::site_dot(true, true);
    const QString red = korvane::looks::site_dot(true, false);

    gui.failing_rows.clear();
    for (int row = 0; row < gui.row_websites.size(); ++row) {
        const QString &url = gui.row_websites.at(row);
        const bool enabled = gui.website_enabled.value(url, true);
        const bool up = available.contains(url);

        QCheckBox *checkbox = gui.row_checkboxes.at(row);
        if (checkbox->isChecked() != enabled) {
            // Shown only, as a new checkbox would be: nothing is switched.
            const QSignalBlocker quiet(checkbox);
            checkbox->setChecked(enabled);
        }
        gui.row_dot_looks[row] = !enabled ? yellow : up ? green : red;
        gui.row_flash_looks[row].clear();
        if (enabled && unavailable.contains(url) && !up)
            gui.failing_rows.append(row);
    }

    QItemSelectionModel *selection = gui.website_list->selectionModel();
    if (selection && (selection->hasSelection() || selection->currentIndex().isValid()))
        selection->clear();
    gui.update_rows_in_view();
}

// The one edit of the list that add and remove make: a URL appended, or one
// taken out. Returns the row, and whether it was added; -1 for anything else.
std::pair<int, bool> single_change(const QStringList &before, const QStringList &after)
{
    if (after.size() == before.size() + 1 && after.mid(0, before.size()) == before)
        return {before.size(), true};
    if (after.size() + 1 != before.size())
        return {-1, false};
    int row = 0;
    while (row < after.size() && after.at(row) == before.at(row))
        ++row;
    for (int i = row; i < after.size(); ++i) {
        if (after.at(i) != before.at(i + 1))
            return {-1, false};
    }
    return {row, false};
}

// Adds or takes out the one row that changed, keeping the others.
void change_one_row(KorvaneGUI &gui, int row, bool added)
{
    QListWidget *list = gui.website_list;
    const RowFocus had_focus = row_focus(list);
    if (added) {
        const QString &url = gui.websites.at(row);
        const Row made = make_row(gui, url, gui.website_enabled.value(url, true),
                                  gui.available_sites.contains(url));
        list->addItem(made.item);
        QWidget *tab_before = list;
        if (row > 0)
            if (QWidget *above = list->itemWidget(list->item(row - 1)))
                tab_before = above->findChild<QPushButton *>();
        place_row(list, made, tab_before ? tab_before : list);
        gui.site_labels.append(made.label);
        gui.status_dots.append(made.dot);
        gui.row_checkboxes.append(made.checkbox);
        gui.row_dot_looks.append(made.dot_look);
        gui.row_flash_looks.append(QString());
    } else {
        // The list holds the focus while the row goes, so that it does not
        // move on to the pause button.
        if (had_focus.row >= 0)
            list->setFocus(Qt::OtherFocusReason);
        delete list->takeItem(row);
        gui.site_labels.removeAt(row);
        gui.status_dots.removeAt(row);
        gui.row_checkboxes.removeAt(row);
        gui.row_dot_looks.removeAt(row);
        gui.row_flash_looks.removeAt(row);
    }
    gui.row_websites = gui.websites;
    refresh_rows(gui);
    restore_focus(gui, had_focus);
}

// Throws the rows away and builds one per URL of the list.
void build_rows(KorvaneGUI &gui)
{
    QListWidget *list = gui.website_list;

    // The list holds the focus while the old rows go, so that it does not
    // move on to the pause button, and gives it back to the same stop of the
    // same row (or the last one) below. The scroll position is kept too.
    const RowFocus had_focus = row_focus(list);
    if (had_focus.row >= 0)
        list->setFocus(Qt::OtherFocusReason);
    const int scrolled_down = list->verticalScrollBar()->value();
    const int scrolled_right = list->horizontalScrollBar()->value();

    // One repaint for the whole rebuild instead of one per row. The rows are
    // placed and laid out in a hidden viewport: in a shown one, each row's
    // geometry costs a repaint region reckoned against all of its siblings.
    list->setUpdatesEnabled(false);
    list->viewport()->hide();
    // The list hides the old rows and would delete them all in one go;
    // they are deleted a hundred a pass instead.
    for (int row = 0; row < list->count(); ++row) {
        if (QWidget *old = list->itemWidget(list->item(row))) {
            old->installEventFilter(&gui);
            gui.retired_rows.append(old);
        }
    }
    if (!gui.retired_rows.isEmpty()) {
        if (!gui.row_deletion_timer) {
            // A pass of the event loop between two hundreds.
            gui.row_deletion_timer = new QTimer(&gui);
            gui.row_deletion_timer->setInterval(0);
            QObject::connect(gui.row_deletion_timer, &QTimer::timeout, &gui,
                             &KorvaneGUI::delete_retired_rows);
        }
        gui.row_deletion_timer->start();
    }
    list->clear();
    gui.site_labels.clear();
    gui.status_dots.clear();
    gui.row_checkboxes.clear();
    gui.row_dot_looks.clear();
    gui.row_flash_looks.clear();
    gui.failing_rows.clear();
    gui.row_websites = gui.websites;

    const QSet<QString> available(gui.available_sites.cbegin(), gui.available_sites.cend());
    const QSet<QString> unavailable(gui.unavailable_sites.cbegin(), gui.unavailable_sites.cend());

    // Every item goes in before any row widget: a shown list lays out all of
    // its row widgets again for each item added after one, which made a
    // rebuild grow with the square of the rows.
    std::vector<Row> rows;
    rows.reserve(std::size_t(gui.websites.size()));
    for (int row = 0; row < gui.websites.size(); ++row) {
        const QString &url = gui.websites.at(row);
        const bool enabled = gui.website_enabled.value(url, true);
        const bool up = available.contains(url);
        rows.push_back(make_row(gui, url, enabled, up));
        list->addItem(rows.back().item);

        gui.site_labels.append(rows.back().label);
        gui.status_dots.append(rows.back().dot);
        gui.row_checkboxes.append(rows.back().checkbox);
        gui.row_dot_looks.append(rows.back().dot_look);
        if (enabled && unavailable.contains(url) && !up)
            gui.failing_rows.append(row);
    }
    gui.row_flash_looks.resize(gui.websites.size());

    QWidget *tab_before = list;
    for (const Row &row : rows) {
        place_row(list, row, tab_before);
        tab_before = row.remove_button;
    }

    list->doItemsLayout();
    list->viewport()->show();
    // The scroll range has followed the new rows in their layout.
    list->verticalScrollBar()->setValue(scrolled_down);
    list->horizontalScrollBar()->setValue(scrolled_right);
    list->setUpdatesEnabled(true);
    restore_focus(gui, had_focus);
}

} // namespace

void KorvaneGUI::update_website_list()
{
    // Building rows is dear (about a second for a thousand while shown), so
    // they are built again only when the list has changed beyond one added or
    // removed site; otherwise the rows are kept and brought to what fresh
    // ones would show.
    if (!rows_intact(*this)) {
        build_rows(*this);
        return;
    }
    if (row_websites == websites) {
        refresh_rows(*this);
        return;
    }
    const std::pair<int, bool> change = single_change(row_websites, websites);
    if (change.first >= 0)
        change_one_row(*this, change.first, change.second);
    else
        build_rows(*this);
}

void KorvaneGUI::delete_retired_rows()
{
    for (int deleted = 0; deleted < 100 && !retired_rows.isEmpty(); ++deleted)
        delete retired_rows.takeLast().data();
    if (retired_rows.isEmpty() && row_deletion_timer)
        row_deletion_timer->stop();
}

void KorvaneGUI::add_website()
{
    const QString url = korvane::text::normalise_url(site_input->text());
    if (url.isEmpty() || websites.contains(url))
        return;

    websites.append(url);
    website_enabled.insert(url, true);
    save_websites();
    update_website_list();
    site_input->clear();
    restart_monitoring();
}

void KorvaneGUI::remove_website(QListWidgetItem *item)
{
    // Compared by address only: an item of an earlier rebuild is gone and
    // must not be looked into.
    int row = -1;
    for (int i = 0; i < website_list->count(); ++i) {
        if (website_list->item(i) == item) {
            row = i;
            break;
        }
    }
    if (row < 0 || row >= websites.size())
        return;

    website_enabled.remove(websites.takeAt(row));
    save_websites();
    update_website_list();
    restart_monitoring();
}

void KorvaneGUI::toggle_website_enabled(const QString &site, int state)
{
    website_enabled.insert(site, state == Qt::Checked);
    save_websites();
    restart_monitoring();
}
