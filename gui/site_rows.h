#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <map>

#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QWidget;

class KorvaneGUI;

namespace korvane {

class SiteListModel;

// The looks one row of the site list is due, kept for every row in list
// order; a row's URL and flag are the session's at the row's place.
struct SiteRow {
    enum class Dot : char { Green, Red, Yellow };
    enum class Flash : char { None, Red, Blue };

    Dot dot = Dot::Red;
    Flash flash = Flash::None;
    // Failed in the last result: it flashes at the ticks that find it enabled.
    bool failing = false;
};

// The widgets of a row in or near the view.
struct RowWidgets {
    QPointer<QWidget> widget;
    QPointer<QCheckBox> checkbox;
    QPointer<QLabel> dot_label;
    QPointer<QLabel> label;
    QPointer<QPushButton> remove_button;
    // The looks the widgets show; setting a style sheet is dear, so it is set
    // only where it changes.
    SiteRow::Dot shown_dot = SiteRow::Dot::Red;
    SiteRow::Flash shown_flash = SiteRow::Flash::None;
};

// The site list's rows: the list shows the session's list through a model
// whose rows are the session's sites, and the rows' looks are kept here, a
// few bytes each. Widgets exist for the rows in and near the view, the
// first and the last row (so Tab and Shift+Tab reach the list from either
// side) and the row holding the focus; they are made as rows come near and
// thrown away as they move far, so that another list costs a model reset,
// not an item for every site.
class SiteRows : public QObject {
    Q_OBJECT

public:
    SiteRows(KorvaneGUI &gui, QListView *list);
    ~SiteRows() override;

    // Shows the session's list: a result, or flags changed, keeps the rows;
    // another list builds them again. Either way what they show is what
    // freshly built rows would.
    void show_list();
    // The session's one site added or removed at `index`: the other rows
    // are kept (rows that no longer match the list are built again).
    void show_added(int index);
    void show_removed(int index);
    // One tick of the list flasher: the failing rows whose site is enabled
    // now take the phase's colour.
    void flash(bool red);
    // Makes the widgets of the rows near the view, gives the rows in view
    // the looks they are due and throws away widgets far from the view.
    void follow_view();

    int count() const { return int(rows_.size()); }
    // The row's widget, made now if it has none.
    QWidget *widget(int row);
    // The rows the flasher alternates at the next tick.
    QVector<int> flashing_rows() const;
    // The size the list gives every row's item: the row widgets' one height,
    // and the width the widest of them asked for.
    QSize item_size(int row) const;
    // The row whose widget holds `widget`, or -1.
    int row_of(const QWidget *widget) const;

signals:
    // The REMOVE button of the row now at `row` was clicked.
    void remove_clicked(int row);
    // A row's check box was switched by the user.
    void check_changed(const QString &url, int state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Focus {
        int row = -1;
        int part = -1; // 0 the checkbox, 1 the link, 2 the remove button
    };

    // The row at `row` failed in the last result and is enabled now.
    bool flashes(int row) const;
    // The session's flag for the row at `row`, found at the row's place,
    // where the list and the rows agree.
    bool enabled(int row) const;
    QString url(int row) const;
    void follow(bool trim);
    void realise_near();
    void rebuild();
    void refresh();
    void take_result();
    void change_one(int row, bool added);
    // Makes the widgets of a row showing `url` with `look`; `row` is the
    // model's row, or -1 for a row measured only.
    RowWidgets make_widget(const QString &url, const SiteRow &look, bool enabled, int row);
    void realise(int row);
    // Has the list measure its (uniform) item size again.
    void remeasure_items();
    void forget_item_size();
    void retire(int row);
    void apply_looks(int row, RowWidgets &made);
    void apply_due_looks();
    std::pair<int, int> rows_in_view() const;
    Focus focus() const;
    void restore(const Focus &had);
    void measure_row_height();

    KorvaneGUI &gui_;
    QListView *list_;
    SiteListModel *model_;
    // Compared with in the event filter, never used there: it may be going.
    const QObject *viewport_ = nullptr;
    // In the session's list order: a row's place is its site's.
    std::vector<SiteRow> rows_;
    // The rows that have widgets, by row.
    std::map<int, RowWidgets> made_;
    // The session's list number the rows show.
    int list_number_ = -1;
    int row_height_ = 0;
    int widest_ = 0;
    // Makes the rows a page either way of the view, after the frame.
    QTimer near_timer_;
    bool near_pending_ = false;
    bool following_ = false;
};

} // namespace korvane
