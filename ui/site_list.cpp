#include "app/korvane_gui.h"

#include "ui/looks.h"
#include "ui/text_format.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

QString dot_look(bool enabled, bool available)
{
    if (!enabled)
        return korvane::looks::yellow_dot();
    return available ? korvane::looks::green_dot() : korvane::looks::red_dot();
}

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

} // namespace

void KorvaneGUI::update_website_list()
{
    // Every result rebuilds the rows. The list holds the focus while the old
    // rows go, so that it does not move on to the pause button, and gets it
    // back to the same stop of the same row (or the last one) below.
    const RowFocus had_focus = row_focus(website_list);
    if (had_focus.row >= 0)
        website_list->setFocus(Qt::OtherFocusReason);
    const int focus_row = std::min(had_focus.row, int(websites.size()) - 1);
    QWidget *focus_target = nullptr;

    // One repaint for the whole rebuild instead of one per row.
    website_list->setUpdatesEnabled(false);
    website_list->clear();
    site_labels.clear();
    status_dots.clear();
    failing_rows.clear();

    const QFont label_font(QStringLiteral("Arial"), 12, QFont::Bold);
    const QFont remove_font(QStringLiteral("Arial"), 11, QFont::Bold);

    // Rows are made after the controls below the list, so the focus chain
    // would reach them last: they are put back where they are read.
    QWidget *tab_before = website_list;
    for (int row = 0; row < websites.size(); ++row) {
        const QString url = websites.at(row);
        const bool enabled = website_enabled.value(url, true);
        const bool available = available_sites.contains(url);

        auto *item = new QListWidgetItem(url);
        auto *row_widget = new QWidget;

        auto *remove_button = new QPushButton(QStringLiteral("\u2715 REMOVE"), row_widget);
        remove_button->setFont(remove_font);
        remove_button->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: #FF9999; color: #990000; padding: 5px 10px; "
            "border-radius: 5px; min-width: 100px; border: 2px solid #999; }"
            " QPushButton:hover { background-color: #FF8888; }"));
        remove_button->setAccessibleName(QStringLiteral("Remove ") + url);

        auto *checkbox = new QCheckBox(row_widget);
        checkbox->setChecked(enabled);
        checkbox->setStyleSheet(QStringLiteral(
            "QCheckBox { spacing: 5px; } QCheckBox::indicator { width: 20px; height: 20px; }"));
        checkbox->setAccessibleName(QStringLiteral("Monitor ") + url);

        auto *dot = new QLabel(row_widget);
        dot->setObjectName(QStringLiteral("status_indicator"));
        dot->setFixedSize(20, 20);
        dot->setStyleSheet(dot_look(enabled, available));

        auto *label = new QLabel(korvane::text::site_label_html(url), row_widget);
        label->setObjectName(QStringLiteral("site_label"));
        label->setFont(label_font);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        label->installEventFilter(this);
        // Only web addresses go to the browser; an imported file:// or other
        // scheme is never handed to the desktop.
        connect(label, &QLabel::linkActivated, this, [](const QString &link) {
            if (korvane::text::is_web_url(link))
                QDesktopServices::openUrl(QUrl(link));
        });

        // Connected only now, so that building the row switches nothing.
        connect(remove_button, &QPushButton::clicked, this, [this, item] { remove_website(item); });
        connect(checkbox, &QCheckBox::stateChanged, this,
                [this, url](int state) { toggle_website_enabled(url, state); });

        auto *layout = new QHBoxLayout(row_widget);
        layout->setContentsMargins(10, 5, 10, 5);
        layout->addWidget(checkbox);
        layout->addSpacing(5);
        layout->addWidget(dot);
        layout->addSpacing(10);
        layout->addWidget(label);
        layout->addStretch();
        layout->addWidget(remove_button);

        item->setSizeHint(row_widget->sizeHint());
        website_list->addItem(item);
        website_list->setItemWidget(item, row_widget);

        QWidget::setTabOrder(tab_before, checkbox);
        QWidget::setTabOrder(checkbox, label);
        QWidget::setTabOrder(label, remove_button);
        tab_before = remove_button;
        if (row == focus_row)
            focus_target = had_focus.part == 0   ? static_cast<QWidget *>(checkbox)
                           : had_focus.part == 2 ? static_cast<QWidget *>(remove_button)
                                                 : label;

        site_labels.append(label);
        status_dots.append(dot);
        if (enabled && unavailable_sites.contains(url) && !available)
            failing_rows.append(row);
    }

    website_list->setUpdatesEnabled(true);
    if (focus_target)
        focus_target->setFocus(Qt::OtherFocusReason);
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
