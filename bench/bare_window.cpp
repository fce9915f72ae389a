/*
 * Builds a window laid out with plain widgets and no signal connections, so its buttons, menu
 * actions and inputs do nothing when used. The constructor fills one vertical column from title to
 * footer, then makes it the central widget. The site list is filled by one routine, at
 * construction and again on every rebuild, while a lighter path only recolours existing labels.
 * Both depend on row i of the list showing entry i of the stored sites, an order set when the rows
 * are appended.
 */
#include "bench/bare_window.h"

#include "ui/looks.h"
#include "ui/text_format.h"

#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace korvane::bench {

// The sites are copied in the initialiser list because build_rows() reads them before the
// constructor ends. Only the list and the countdown label are kept in members, since they are
// changed later; the other widgets are reached only through their parents.
BareWindow::BareWindow(const QStringList &sites, QWidget *parent)
    : QMainWindow(parent)
    , sites_(sites)
{
    setWindowTitle(QStringLiteral("Korvane"));
    setGeometry(10, 35, 900, 950);

    auto *bar = new QMenuBar(this);
    const QString menu_look = QStringLiteral("QMenu { color: #000066; font-size: 14px; }");
    // Captures by reference, which is fine because it is only called inside this constructor. The
    // menu gets the bar as its parent because QMenuBar::addMenu() does not take ownership of a
    // menu handed to it; without the parent it would leak.
    const auto add_menu = [&](const QString &title, const QStringList &actions) {
        auto *menu = new QMenu(title, bar);
        menu->setStyleSheet(menu_look);
        bar->addMenu(menu);
        for (const QString &action : actions)
            menu->addAction(action);
    };
    add_menu(QStringLiteral("&File"), {QStringLiteral("E&xit")});
    add_menu(QStringLiteral("&Database"),
             {QStringLiteral("&Export Database"), QStringLiteral("&Import Database"),
              QStringLiteral("&Open Database Folder"), QStringLiteral("&Reset Database")});
    add_menu(QStringLiteral("&Help"), {QStringLiteral("&About")});
    setMenuBar(bar);

    auto *central = new QWidget(this);
    // A sheet without a selector also applies to the child widgets, so this white background
    // reaches every widget below unless its own sheet sets another.
    central->setStyleSheet(QStringLiteral("background-color: #FFFFFF;"));
    // Created without a parent and attached to the central widget only at the end, which is why
    // each widget is given its parent explicitly.
    auto *column = new QVBoxLayout;
    column->setSpacing(20);
    column->setContentsMargins(15, 15, 15, 15);
    QFont button_font;
    button_font.setPointSize(13);
    button_font.setBold(true);
    // The label and title fonts start as copies of the button font to inherit its bold weight; the
    // input font starts afresh and stays regular.
    QFont label_font = button_font;
    label_font.setPointSize(14);
    QFont title_font = button_font;
    title_font.setFamily(QStringLiteral("Arial"));
    title_font.setPointSize(24);
    QFont input_font;
    input_font.setPointSize(12);
    // A plain label in one of the window's fonts and looks.
    const auto heading = [central](const QString &text, const QFont &font, const QString &style) {
        auto *label = new QLabel(text, central);
        label->setFont(font);
        label->setStyleSheet(style);
        return label;
    };

    auto *title = heading(QStringLiteral("KORVANE"), title_font,
                          QStringLiteral("color: #000066; margin-bottom: 10px;"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(heading(QStringLiteral("ENTER NEW WEBSITE FOR MONITORING:"), label_font,
                              QStringLiteral("color: #000066; margin-bottom: 5px;")));

    auto *input_row = new QHBoxLayout;
    auto *site_input = new QLineEdit(central);
    site_input->setFont(input_font);
    site_input->setStyleSheet(QStringLiteral("QLineEdit { background-color: white; padding: 8px; "
                                             "border-radius: 5px; border: 2px solid #999; }"));
    site_input->setPlaceholderText(QStringLiteral("Enter website URL (e.g., http://127.0.0.1:9)"));
    input_row->addWidget(site_input);
    auto *add_button = new QPushButton(QStringLiteral("+ ADD"), central);
    add_button->setFont(button_font);
    add_button->setStyleSheet(looks::add());
    input_row->addWidget(add_button);
    column->addLayout(input_row);

    column->addWidget(heading(QStringLiteral("MONITORED WEBSITES:"), label_font,
                              QStringLiteral("color: #000066; margin-bottom: 10px;")));
    // The list must exist before build_rows() runs, as that appends straight to it.
    list = new QListWidget(central);
    list->setStyleSheet(
        QStringLiteral("QListWidget { font-size: 14px; font-weight: bold; border: 2px solid #999; "
                       "border-radius: 5px; padding: 5px; background-color: white; }"
                       " QListWidget::item { height: 40px; }"));
    column->addWidget(list);
    // An empty set contains no address, so each row starts with a red dot until rebuild_rows() is
    // given the available sites.
    build_rows({});

    auto *banner = new QLabel(QStringLiteral("ALL SITES AVAILABLE"), central);
    banner->setFont(title_font);
    banner->setStyleSheet(looks::banner_green());
    banner->setAlignment(Qt::AlignCenter);
    column->addWidget(banner);

    auto *control_row = new QHBoxLayout;
    auto *pause_button = new QPushButton(QStringLiteral("\u23F8 PAUSE MONITORING"), central);
    pause_button->setFont(button_font);
    pause_button->setStyleSheet(looks::pause_running());
    control_row->addWidget(pause_button);
    auto *indicator = new QLabel(central);
    // The label has no text to give it a size, so the dot's size is fixed here.
    indicator->setFixedSize(20, 20);
    indicator->setStyleSheet(looks::green_dot());
    control_row->addWidget(indicator);
    // The expanding spacer takes the spare width, keeping the button and dot on the left and the
    // countdown and status text on the right.
    control_row->addSpacerItem(
        new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Kept in a member so that a caller can update the text on each tick. 900 seconds is the 15
    // minutes shown in the interval field below.
    countdown_label =
        heading(text::countdown_text(900), label_font, QStringLiteral("color: #000066;"));
    control_row->addWidget(countdown_label);
    control_row->addWidget(heading(QStringLiteral("Monitoring active"), label_font,
                                   QStringLiteral("color: #000066;")));
    column->addLayout(control_row);

    auto *sound_row = new QHBoxLayout;
    auto *sound_button = new QPushButton(QStringLiteral("\U0001F50A SOUND ON"), central);
    sound_button->setFont(button_font);
    sound_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    sound_button->setStyleSheet(looks::sound_on());
    sound_row->addWidget(sound_button);
    sound_row->addStretch();
    auto *check_button = new QPushButton(QStringLiteral("\U0001F50D CHECK NOW"), central);
    check_button->setFont(button_font);
    check_button->setStyleSheet(looks::check_now());
    check_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    sound_row->addWidget(check_button);
    column->addLayout(sound_row);

    auto *settings_row = new QHBoxLayout;
    settings_row->addWidget(
        heading(QStringLiteral("SETTINGS:"), label_font, QStringLiteral("color: #000066;")));
    // Adds a caption and a narrow input to the row. The input's pointer is not kept, so the values
    // are for display only.
    const auto settings_input = [&](const QString &caption, qint64 value) {
        settings_row->addWidget(new QLabel(caption, central));
        auto *input = new QLineEdit(QString::number(value), central);
        input->setFont(input_font);
        input->setStyleSheet(QStringLiteral("QLineEdit { background-color: white; padding: 5px; "
                                            "border-radius: 5px; border: 2px solid #999; }"));
        input->setFixedWidth(80);
        settings_row->addWidget(input);
    };
    settings_input(QStringLiteral("Beep Duration (s):"), 10);
    settings_input(QStringLiteral("Beep Frequency (Hz):"), 1000);
    settings_input(QStringLiteral("Monitoring Interval (min):"), 15);
    settings_input(QStringLiteral("Timeout (s):"), 10);
    auto *apply_button = new QPushButton(QStringLiteral("APPLY SETTINGS"), central);
    apply_button->setFont(button_font);
    apply_button->setStyleSheet(looks::apply());
    settings_row->addWidget(apply_button);
    settings_row->addStretch();
    column->addLayout(settings_row);

    auto *footer_row = new QHBoxLayout;
    footer_row->addStretch();
    auto *footer =
        new QLabel(QStringLiteral("<a href=\"http://127.0.0.1:9\" style=\"color: #000066; "
                                  "text-decoration: none; font-size: 14px;\">Download more "
                                  "utilities from 127.0.0.1</a>"),
                   central);
    footer->setTextFormat(Qt::RichText);
    // Keyboard access makes the label a focus stop. Opening external links is left off, QLabel's
    // default, so activating the link only emits a signal.
    footer->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    footer_row->addWidget(footer);
    footer_row->addStretch();
    column->addLayout(footer_row);

    central->setLayout(column);
    setCentralWidget(central);
}

// Appends one row per site, in the order of the stored list, and removes nothing; a caller with
// rows already present must clear them first.
void BareWindow::build_rows(const QSet<QString> &available)
{
    const QFont label_font(QStringLiteral("Arial"), 12, QFont::Bold);
    const QFont remove_font(QStringLiteral("Arial"), 11, QFont::Bold);
    // The const view keeps the loop from detaching the list, which would copy it while its data is
    // shared with the caller's.
    for (const QString &url : qAsConst(sites_)) {
        auto *item = new QListWidgetItem(url);
        auto *row = new QWidget;
        auto *remove_button = new QPushButton(QStringLiteral("\u2715 REMOVE"), row);
        remove_button->setFont(remove_font);
        remove_button->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: #FF9999; color: #990000; padding: 5px 10px; "
            "border-radius: 5px; min-width: 100px; border: 2px solid #999; }"
            " QPushButton:hover { background-color: #FF8888; }"));
        auto *checkbox = new QCheckBox(row);
        checkbox->setChecked(true);
        checkbox->setStyleSheet(QStringLiteral(
            "QCheckBox { spacing: 5px; } QCheckBox::indicator { width: 20px; height: 20px; }"));
        auto *dot = new QLabel(row);
        dot->setObjectName(QStringLiteral("status_indicator"));
        dot->setFixedSize(20, 20);
        // The match is on the exact address string, so a spelling that differs even by a trailing
        // slash gives a red dot.
        dot->setStyleSheet(available.contains(url) ? looks::green_dot() : looks::red_dot());
        auto *label = new QLabel(text::site_label_html(url), row);
        // restyle_failing() finds the label by this name, so the two strings must stay the same.
        label->setObjectName(QStringLiteral("site_label"));
        label->setFont(label_font);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 5, 10, 5);
        layout->addWidget(checkbox);
        layout->addSpacing(5);
        layout->addWidget(dot);
        layout->addSpacing(10);
        layout->addWidget(label);
        layout->addStretch();
        layout->addWidget(remove_button);

        // Asked for only once the layout is filled, because the row's hint is computed from its
        // contents.
        item->setSizeHint(row->sizeHint());
        list->addItem(item);
        // The item has to be in the list already, since the widget is attached by the item's
        // position. The list then owns both.
        list->setItemWidget(item, row);
    }
}

// Clearing destroys the items together with their row widgets, so pointers to old rows must not be
// kept across this call. Selection is lost too.
void BareWindow::rebuild_rows(const QSet<QString> &available)
{
    list->clear();
    build_rows(available);
}

// Recolours labels in place, without creating widgets. Rows outside the failing set are left
// untouched: a site turned red by one call and absent from the next set keeps its red until it is
// passed again with red false, or the rows are rebuilt.
void BareWindow::restyle_failing(const QSet<QString> &failing, bool red)
{
    const QString sheet = red ? QStringLiteral("color: #FF0000; text-decoration: none;")
                              : QStringLiteral("color: #000099; text-decoration: none;");
    for (int i = 0; i < list->count(); ++i) {
        QWidget *row = list->itemWidget(list->item(i));
        auto *label = row ? row->findChild<QLabel *>(QStringLiteral("site_label")) : nullptr;
        // The row number doubles as the index into the stored sites, so the bound is checked
        // before the lookup; a row without a widget or label is skipped.
        if (label && i < sites_.size() && failing.contains(sites_.at(i)))
            label->setStyleSheet(sheet);
    }
}

} // namespace korvane::bench
