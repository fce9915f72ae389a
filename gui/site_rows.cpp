#include "gui/site_rows.h"

#include "gui/link_focus.h"
#include "gui/main_window.h"
#include "session/site_list_model.h"
#include "ui/looks.h"
#include "ui/text_format.h"
#include "ui/web_link.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace korvane {

namespace {

using Dot = SiteRow::Dot;
using Flash = SiteRow::Flash;

QString dot_look(Dot dot)
{
    switch (dot) {
    case Dot::Green:
        return looks::green_dot();
    case Dot::Yellow:
        return looks::yellow_dot();
    case Dot::Red:
        break;
    }
    return looks::red_dot();
}

QString flash_sheet(Flash flash)
{
    switch (flash) {
    case Flash::Red:
        return looks::red_flash();
    case Flash::Blue:
        return looks::blue_flash();
    case Flash::None:
        break;
    }
    return QString();
}

// The site label's rich text. The link carries a colour of its own, which a
// style sheet on the label cannot override, so the flasher changes it here as
// well; the blue phase is the link's own colour. A long URL shows shortened,
// and so does its target: what the link opens is the row's whole URL, which
// the label's handler holds. Its controls show as symbols, so that the row
// stays one line; the target keeps them.
// `shortened`: the row's URL as text::shortened_url gives it, shortened once
// by the caller (this runs for every flashing row at every tick).
QString label_html(const QString &shortened, Flash flash)
{
    return text::site_label_html(shortened, text::with_visible_controls(shortened),
                                 flash == Flash::Red ? QLatin1String("#FF0000")
                                                     : QLatin1String("#000099"));
}

// The items draw nothing of their own: a row's widget covers its item
// whole, and an item is only ever seen with its widget. Every item has the
// rows' one height, so laying out the list asks nothing of the items.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const SiteRows &rows, QObject *parent)
        : QStyledItemDelegate(parent)
        , rows_(rows)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return rows_.item_size(index.row());
    }
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}

private:
    const SiteRows &rows_;
};

} // namespace

SiteRows::SiteRows(KorvaneGUI &gui, QListView *list)
    : QObject(list)
    , gui_(gui)
    , list_(list)
    // A row's text, which a screen reader reads: the URL, its controls shown
    // as symbols as in the label.
    , model_(new SiteListModel(gui.session(), &text::with_visible_controls, this))
{
    list_->setModel(model_);
    // Owned by the rows it asks about: the list's hold on it clears as it goes.
    list_->setItemDelegate(new RowDelegate(*this, this));
    list_->setUniformItemSizes(true);
    near_timer_.setSingleShot(true);
    near_timer_.setInterval(0);
    connect(&near_timer_, &QTimer::timeout, this, &SiteRows::realise_near);
    // Rows scrolled or resized into view get their widgets and looks.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SiteRows::follow_view);
    viewport_ = list_->viewport();
    list_->viewport()->installEventFilter(this);
    // The list does not follow a focused row widget by itself: tabbing to a
    // row below the visible ones would leave the focus out of sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !list_->viewport()->isAncestorOf(now))
            return;
        const int row = model_->rowCount() == count() ? row_of(now) : -1;
        if (row < 0)
            return;
        // Tab and Shift+Tab go on to the rows either side.
        if (row > 0)
            realise(row - 1);
        if (row + 1 < count())
            realise(row + 1);
        list_->scrollTo(model_->index(row));
    });
}

SiteRows::~SiteRows() = default;

void SiteRows::realise_near()
{
    near_pending_ = false;
    if (following_ || model_->rowCount() != count() || count() == 0)
        return;
    following_ = true;
    // A few rows a pass, so that the window answers between them: the first
    // and the last row first (Tab and Shift+Tab reach the list by them), then
    // outwards from the view a page either way.
    const std::pair<int, int> in_view = rows_in_view();
    const int page = std::max(1, in_view.second - in_view.first + 1);
    std::vector<int> wanted{0, count() - 1};
    for (int step = 1; step <= page; ++step) {
        wanted.push_back(in_view.second + step);
        wanted.push_back(in_view.first - step);
    }
    int made = 0;
    bool more = false;
    for (const int row : wanted) {
        if (row < 0 || row >= count() || made_.count(row) != 0)
            continue;
        if (made == 4) {
            more = true;
            break;
        }
        realise(row);
        ++made;
    }
    following_ = false;
    if (more)
        near_timer_.start();
}

bool SiteRows::eventFilter(QObject *watched, QEvent *event)
{
    // Only the viewport's resizes and paints matter. Nothing else is looked
    // at: the list may be part-way through its own destruction.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize || type == QEvent::Paint) && watched == viewport_) {
        if (type == QEvent::Resize) {
            // Rows wider than the view take its new width.
            if (widest_ > std::min(static_cast<QResizeEvent *>(event)->oldSize().width(),
                                   list_->viewport()->width()))
                remeasure_items();
            follow_view();
        } else if (near_pending_)
            near_timer_.start();
    }
    return QObject::eventFilter(watched, event);
}

QSize SiteRows::item_size(int) const
{
    // No wider than the view: a row never brings a horizontal scroll bar.
    return {std::min(widest_, list_->viewport()->width()), row_height_};
}

int SiteRows::row_of(const QWidget *widget) const
{
    if (!widget)
        return -1;
    for (const auto &[row, made] : made_) {
        const QWidget *row_widget = made.widget;
        if (row_widget && (row_widget == widget || row_widget->isAncestorOf(widget)))
            return row;
    }
    return -1;
}

bool SiteRows::flashes(int row) const
{
    return rows_[std::size_t(row)].failing && enabled(row);
}

bool SiteRows::enabled(int row) const
{
    const std::vector<store::Site> &sites = gui_.session().sites();
    return std::size_t(row) >= sites.size() || sites[std::size_t(row)].enabled;
}

QString SiteRows::url(int row) const
{
    const std::vector<store::Site> &sites = gui_.session().sites();
    return std::size_t(row) < sites.size() ? sites[std::size_t(row)].url : QString();
}

QVector<int> SiteRows::flashing_rows() const
{
    QVector<int> flashing;
    for (int row = 0; row < count(); ++row) {
        if (flashes(row))
            flashing.append(row);
    }
    return flashing;
}

QWidget *SiteRows::widget(int row)
{
    if (row < 0 || row >= count())
        return nullptr;
    realise(row);
    const auto made = made_.find(row);
    return made == made_.end() ? nullptr : made->second.widget.data();
}

void SiteRows::show_list()
{
    if (row_height_ == 0)
        measure_row_height();
    // The same list, its sites edited in place or not at all, keeps its rows.
    const MonitorSession &session = gui_.session();
    const int count = int(session.sites().size());
    if (session.list_number() == list_number_ && this->count() == count &&
        model_->rowCount() == count)
        refresh();
    else
        rebuild();
}

void SiteRows::show_added(int index)
{
    // The rows held the list as it was before the session appended one.
    const int before = int(rows_.size());
    if (row_height_ != 0 && model_->rowCount() == before && index >= 0 && index <= before &&
        int(gui_.session().sites().size()) == before + 1)
        change_one(index, true);
    else
        show_list();
}

void SiteRows::show_removed(int index)
{
    // The rows held the list as it was before the session took one out.
    const int before = int(rows_.size());
    if (row_height_ != 0 && model_->rowCount() == before && index >= 0 && index < before &&
        int(gui_.session().sites().size()) + 1 == before)
        change_one(index, false);
    else
        show_list();
}

void SiteRows::rebuild()
{
    // The list holds the focus while the old rows go, so that it does not
    // move on to the pause button, and gives it back to the same stop of the
    // same row (or the last one) below. The scroll position is kept too.
    const Focus had = focus();
    if (had.row >= 0)
        list_->setFocus(Qt::OtherFocusReason);
    const int scrolled_down = list_->verticalScrollBar()->value();
    const int scrolled_right = list_->horizontalScrollBar()->value();

    list_->setUpdatesEnabled(false);
    // The reset hides the old rows' widgets, and the list deletes them soon
    // after.
    made_.clear();
    widest_ = 0;
    forget_item_size();

    const MonitorSession &session = gui_.session();
    rows_.assign(session.sites().size(), SiteRow{});
    list_number_ = session.list_number();
    take_result();
    // The rows are the session's: the list lays them out once.
    model_->take_list();
    if (scrolled_down > 0 || scrolled_right > 0) {
        // The scroll range follows the new rows once they are laid out.
        list_->doItemsLayout();
        list_->verticalScrollBar()->setValue(scrolled_down);
        list_->horizontalScrollBar()->setValue(scrolled_right);
    }
    follow(false);
    list_->setUpdatesEnabled(true);
    restore(had);
}

// Gives every row the dot and the failure the last result and its flag make,
// and no flasher colour. The rows hold the session's list, so each row's
// outcome is the session's at the same place.
void SiteRows::take_result()
{
    const MonitorSession &session = gui_.session();
    const std::vector<store::Site> &sites = session.sites();
    const int rows = std::min(count(), int(sites.size()));
    for (int i = 0; i < rows; ++i) {
        SiteRow &row = rows_[std::size_t(i)];
        const Outcome outcome = session.outcome(i);
        row.dot = !sites[std::size_t(i)].enabled  ? Dot::Yellow
                  : outcome == Outcome::available ? Dot::Green
                                                  : Dot::Red;
        row.flash = Flash::None;
        row.failing = outcome == Outcome::unavailable;
    }
}

// Brings kept rows to what freshly built ones would show: the checkbox shows
// the flag, the dot the last result, the label has no flasher colour, nothing
// is selected.
void SiteRows::refresh()
{
    take_result();
    // Only rows with widgets show a flag.
    for (auto &[row, made] : made_) {
        if (!made.checkbox)
            continue;
        const bool enabled = this->enabled(row);
        if (made.checkbox->isChecked() != enabled) {
            // Shown only, as a new checkbox would be: nothing is switched.
            const QSignalBlocker quiet(made.checkbox.data());
            made.checkbox->setChecked(enabled);
        }
    }
    QItemSelectionModel *selection = list_->selectionModel();
    if (selection && (selection->hasSelection() || selection->currentIndex().isValid()))
        selection->clear();
    follow(false);
}

void SiteRows::change_one(int row, bool added)
{
    const Focus had = focus();
    // The rows below move with the row added or taken out, as their widgets
    // do in the list.
    std::map<int, RowWidgets> moved;
    for (auto &[at, made] : made_) {
        if (at != row || added)
            moved.emplace(at < row ? at : added ? at + 1 : at - 1, std::move(made));
    }
    made_ = std::move(moved);
    if (added) {
        // Its dot and failure come with the other rows' in refresh below.
        rows_.insert(rows_.begin() + row, SiteRow{});
        model_->take_added(row);
    } else {
        // The list holds the focus while the row goes, so that it does not
        // move on to the pause button. Taking the row out hides its widget and
        // the list deletes it soon after (it may be the one whose button was
        // clicked).
        if (had.row >= 0)
            list_->setFocus(Qt::OtherFocusReason);
        rows_.erase(rows_.begin() + row);
        model_->take_removed(row);
    }
    refresh();
    restore(had);
}

void SiteRows::measure_row_height()
{
    // Every row widget asks for the same height: one made and measured.
    const std::unique_ptr<QWidget> made(
        make_widget(QStringLiteral("https://example.org"), SiteRow{}, true, -1).widget);
    row_height_ = made->sizeHint().height();
}

RowWidgets SiteRows::make_widget(const QString &url, const SiteRow &look, bool enabled, int row)
{
    // Made inside the viewport: reparenting a finished row restyles it all.
    auto *widget = new QWidget(list_->viewport());

    auto *remove_button =
        new QPushButton(QCoreApplication::translate("KorvaneGUI", "\u2715 REMOVE"), widget);
    remove_button->setFont(QFont(QStringLiteral("Arial"), 11, QFont::Bold));
    remove_button->setStyleSheet(looks::remove_button());
    remove_button->setAccessibleName(
        QCoreApplication::translate("KorvaneGUI", "Remove %1").arg(url));

    auto *checkbox = new QCheckBox(widget);
    checkbox->setChecked(enabled);
    checkbox->setStyleSheet(looks::site_checkbox());
    checkbox->setAccessibleName(QCoreApplication::translate("KorvaneGUI", "Monitor %1").arg(url));

    auto *dot = new QLabel(widget);
    dot->setObjectName(QStringLiteral("status_indicator"));
    dot->setFixedSize(20, 20);
    dot->setStyleSheet(dot_look(look.dot));

    // Shortened once for the row: its text, its name and whether it needs a
    // tooltip all start from it.
    const QString shortened = text::shortened_url(url);
    auto *label = new QLabel(label_html(shortened, look.flash), widget);
    label->setObjectName(QStringLiteral("site_label"));
    label->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // In a window too narrow for the whole row the address gives way (it is
    // cut at the right, whole in the tooltip), never the REMOVE button.
    label->setMinimumWidth(1);
    // Named once: the flashing gives the label a new text twice a second,
    // which a screen reader would otherwise hear as a new name each time.
    label->setAccessibleName(text::with_visible_controls(shortened));
    if (look.flash != Flash::None)
        label->setStyleSheet(flash_sheet(look.flash));
    // A shortened URL shows whole, as plain text, in the tooltip.
    if (shortened.size() != url.size())
        label->setToolTip(Qt::convertFromPlainText(text::with_visible_controls(url)));
    label->installEventFilter(&gui_);
    // The link opens the row's whole URL; only web addresses go to the
    // browser, an imported file:// or other scheme is never handed to the
    // desktop.
    connect(label, &QLabel::linkActivated, &gui_,
            [url](const QString &) { ui::open_web_link(url); });

    // Connected only now, so that building the row switches nothing.
    // The row is followed as rows above it come and go; it is gone with
    // another list.
    const QPersistentModelIndex index(row < 0 ? QModelIndex() : model_->index(row));
    connect(remove_button, &QPushButton::clicked, this, [this, index] {
        if (index.isValid())
            emit remove_clicked(index.row());
    });
    connect(checkbox, &QCheckBox::stateChanged, this,
            [this, url](int state) { emit check_changed(url, state); });

    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->addWidget(checkbox);
    layout->addSpacing(5);
    layout->addWidget(dot);
    layout->addSpacing(10);
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(remove_button);

    RowWidgets made;
    made.widget = widget;
    made.checkbox = checkbox;
    made.dot_label = dot;
    made.label = label;
    made.remove_button = remove_button;
    made.shown_dot = look.dot;
    made.shown_flash = look.flash;
    return made;
}

void SiteRows::realise(int index)
{
    if (index < 0 || index >= count() || index >= model_->rowCount())
        return;
    const auto had = made_.find(index);
    if (had != made_.end()) {
        if (had->second.widget)
            return;
        // Its widget went without the rows: it is made again.
        made_.erase(had);
    }
    const RowWidgets &made = made_[index] =
        make_widget(url(index), rows_[std::size_t(index)], enabled(index), index);
    QWidget *widget = made.widget;
    QCheckBox *checkbox = made.checkbox;
    QLabel *label = made.label;
    QPushButton *remove_button = made.remove_button;

    // Its three stops go after those of the row above that has a widget (or
    // after the list): a widget made now would otherwise come last in the
    // window's focus chain.
    QWidget *before = list_;
    for (auto above = made_.find(index); above != made_.begin();) {
        --above;
        if (QWidget *button = above->second.remove_button) {
            before = button;
            break;
        }
    }
    list_->setIndexWidget(model_->index(index), widget);
    QWidget::setTabOrder(before, checkbox);
    QWidget::setTabOrder(checkbox, label);
    QWidget::setTabOrder(label, remove_button);

    // The list gives every row the width of the widest (a wide font, a long
    // shown URL), as it would rows that each asked for their own.
    const int width = widget->sizeHint().width();
    if (width > widest_) {
        widest_ = width;
        remeasure_items();
    }
}

void SiteRows::forget_item_size()
{
    // The list keeps the one item size it measured until told it is not
    // uniform.
    list_->setUniformItemSizes(false);
    list_->setUniformItemSizes(true);
}

void SiteRows::remeasure_items()
{
    if (model_->rowCount() == 0)
        return;
    forget_item_size();
    emit list_->itemDelegate()->sizeHintChanged(list_->model()->index(0, 0));
}

void SiteRows::retire(int row)
{
    const auto made = made_.find(row);
    if (made == made_.end())
        return;
    if (QWidget *widget = made->second.widget)
        widget->hide();
    made_.erase(made);
    // The list deletes it soon after; it may be in the middle of a signal.
    list_->setIndexWidget(model_->index(row), nullptr);
}

void SiteRows::apply_looks(int index, RowWidgets &made)
{
    // A row missing one of its parts is left alone.
    if (!made.widget || !made.dot_label || !made.label || index >= count())
        return;
    const SiteRow &row = rows_[std::size_t(index)];
    if (made.shown_dot != row.dot) {
        made.dot_label->setStyleSheet(dot_look(row.dot));
        made.shown_dot = row.dot;
    }
    if (made.shown_flash != row.flash) {
        made.label->setStyleSheet(flash_sheet(row.flash));
        made.label->setText(label_html(text::shortened_url(url(index)), row.flash));
        made.shown_flash = row.flash;
        // The new text drops a keyboard user's hold on the link.
        if (made.label->hasFocus())
            links::take_link(made.label);
    }
}

void SiteRows::apply_due_looks()
{
    // While the list is not on screen every row with a widget gets its looks,
    // so that it is right when it is shown; on screen, the rows in view, and
    // the others as they come into view.
    if (!list_->isVisible()) {
        for (auto &[row, made] : made_)
            apply_looks(row, made);
        return;
    }
    const std::pair<int, int> in_view = rows_in_view();
    for (auto made = made_.lower_bound(in_view.first);
         made != made_.end() && made->first <= in_view.second; ++made)
        apply_looks(made->first, made->second);
}

void SiteRows::flash(bool red)
{
    // Only the rows that failed in the last result can flash; the flag is
    // looked at now, so a site ticked again flashes from this tick on.
    const Flash phase = red ? Flash::Red : Flash::Blue;
    for (int row = 0; row < count(); ++row) {
        if (flashes(row))
            rows_[std::size_t(row)].flash = phase;
    }
    apply_due_looks();
}

std::pair<int, int> SiteRows::rows_in_view() const
{
    // Every row has the one height, one under the other from the top of
    // the viewport: the rows in view follow from the scroll position alone,
    // with no layout of the items.
    const int rows = count();
    if (rows == 0 || model_->rowCount() != rows || row_height_ <= 0)
        return {0, -1};
    const int scrolled = list_->verticalScrollBar()->value();
    const int top = list_->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                        ? scrolled * row_height_
                        : scrolled;
    const int height = std::max(1, list_->viewport()->height());
    const int first = std::clamp(top / row_height_, 0, rows - 1);
    const int last = std::clamp((top + height - 1) / row_height_, first, rows - 1);
    return {first, last};
}

void SiteRows::follow_view()
{
    follow(true);
}

void SiteRows::follow(bool trim)
{
    // Making a row can lay out the list, which scrolls or resizes it.
    if (following_ || model_->rowCount() != count())
        return;
    following_ = true;
    const int rows = count();
    if (rows > 0) {
        const std::pair<int, int> in_view = rows_in_view();
        const int page = std::max(1, in_view.second - in_view.first + 1);
        // The rows in view now; the rows a page either way, and the first
        // and the last, once the frame is out (on a list not shown, at once).
        for (int row = in_view.first; row <= in_view.second; ++row)
            realise(row);
        near_pending_ = true;
        if (!list_->isVisible())
            near_timer_.start();

        // As the view moves, widgets well away from it go, but never the one
        // with the focus.
        const int keep_from = in_view.first - 3 * page;
        const int keep_to = in_view.second + 3 * page;
        const QWidget *focused = QApplication::focusWidget();
        std::vector<int> far;
        for (const auto &[row, made] : made_) {
            if (!trim || row == 0 || row == rows - 1 || (row >= keep_from && row <= keep_to))
                continue;
            if (focused && made.widget && made.widget->isAncestorOf(focused))
                continue;
            far.push_back(row);
        }
        for (const int row : far)
            retire(row);
    }
    apply_due_looks();
    following_ = false;
}

SiteRows::Focus SiteRows::focus() const
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused || !list_->viewport()->isAncestorOf(focused))
        return {};
    const int row = row_of(focused);
    if (row < 0)
        return {};
    const int part = qobject_cast<const QCheckBox *>(focused)     ? 0
                     : qobject_cast<const QPushButton *>(focused) ? 2
                                                                  : 1;
    return {row, part};
}

// Puts the focus back on the same stop of the same row after the rows
// changed, or of the last row when there are fewer now.
void SiteRows::restore(const Focus &had)
{
    const int row = std::min(had.row, count() - 1);
    if (row < 0)
        return;
    realise(row);
    const auto made = made_.find(row);
    if (made == made_.end())
        return;
    const RowWidgets &record = made->second;
    QWidget *target = had.part == 0   ? static_cast<QWidget *>(record.checkbox)
                      : had.part == 1 ? static_cast<QWidget *>(record.label)
                                      : static_cast<QWidget *>(record.remove_button);
    if (target && !target->hasFocus())
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace korvane
