#pragma once

#include <QListWidgetItem>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

class KorvaneGUI;

namespace korvane {

// One row of the site list: its URL, the looks it is due, and its widgets
// while it is in or near the view. Further away a row is only the list's
// item, which keeps the URL as its text (what a screen reader reads).
struct SiteRow {
    enum class Dot { Green, Red, Yellow };
    enum class Flash { None, Red, Blue };

    QString url;
    Dot dot = Dot::Red;
    Flash flash = Flash::None;
    // Failed in the last result: it flashes at the ticks that find it enabled.
    bool failing = false;
    QPointer<QWidget> widget;
    QPointer<QCheckBox> checkbox;
    QPointer<QLabel> dot_label;
    QPointer<QLabel> label;
    QPointer<QPushButton> remove_button;
    // The looks the widgets show; setting a style sheet is dear, so it is set
    // only where it changes.
    Dot shown_dot = Dot::Red;
    Flash shown_flash = Flash::None;
};

// The site list's rows, one record each, in list order: the only place that
// holds a row's state. Widgets exist for the rows in and near the view, the
// first and the last row (so Tab and Shift+Tab reach the list from either
// side) and the row holding the focus; they are made as rows come near and
// thrown away as they move far, so the cost of the list does not grow with
// its rows beyond one item each.
class SiteRows : public QObject {
    Q_OBJECT

public:
    SiteRows(KorvaneGUI &gui, QListWidget *list);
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
    // A row's REMOVE button was clicked: `item` is the row's item when its
    // widget was made, perhaps gone since.
    void remove_clicked(QListWidgetItem *item);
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
    // The session's flag for the row at `row`: found at the row's place,
    // where the list and the rows agree; a URL no longer listed counts as
    // enabled.
    bool enabled(int row) const;
    void follow(bool trim);
    void realise_near();
    void rebuild();
    void refresh();
    void take_result();
    void change_one(int row, bool added);
    QWidget *make_widget(SiteRow &row, bool enabled, QListWidgetItem *item);
    void realise(int row);
    // Has the list measure its (uniform) item size again.
    void remeasure_items();
    void forget_item_size();
    void retire(SiteRow &row);
    void apply_looks(SiteRow &row);
    void apply_due_looks();
    std::pair<int, int> rows_in_view() const;
    Focus focus() const;
    void restore(const Focus &had);
    void measure_row_height();

    KorvaneGUI &gui_;
    QListWidget *list_;
    // Compared with in the event filter, never used there: it may be going.
    const QObject *viewport_ = nullptr;
    // In the session's list order: a row's place is its site's.
    std::vector<SiteRow> rows_;
    int row_height_ = 0;
    int widest_ = 0;
    // Makes the rows a page either way of the view, after the frame.
    QTimer near_timer_;
    bool near_pending_ = false;
    bool following_ = false;
};

} // namespace korvane
