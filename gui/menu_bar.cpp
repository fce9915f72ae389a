#include "gui/main_window.h"

#include "app/build_config.h"
#include "gui/light_palette.h"
#include "ui/looks.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

void KorvaneGUI::create_menu_bar()
{
    auto *bar = new QMenuBar(this);
    const QString look = korvane::looks::menu();
    // The menus fix their text colour, so they take the light background it
    // is meant for, whatever the desktop's colour scheme; the bar goes with
    // them.
    bar->setPalette(korvane::looks::light_palette());
    const QPalette menu_palette = korvane::looks::light_background_palette();
    auto add_menu = [&](const QString &title) {
        auto *menu = new QMenu(title, bar);
        menu->setPalette(menu_palette);
        menu->setStyleSheet(look);
        bar->addMenu(menu);
        return menu;
    };

    QMenu *file_menu = add_menu(QStringLiteral("&File"));
    QAction *exit_action = file_menu->addAction(QStringLiteral("E&xit"));
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(exit_action, &QAction::triggered, this, &QWidget::close);

    QMenu *database_menu = add_menu(QStringLiteral("&Database"));
    connect(database_menu->addAction(QStringLiteral("&Export Database")), &QAction::triggered, this,
            &KorvaneGUI::export_database);
    connect(database_menu->addAction(QStringLiteral("&Import Database")), &QAction::triggered, this,
            &KorvaneGUI::import_database);
    connect(database_menu->addAction(QStringLiteral("&Open Database Folder")), &QAction::triggered,
            this, &KorvaneGUI::open_database_folder);
    connect(database_menu->addAction(QStringLiteral("&Reset Database")), &QAction::triggered, this,
            &KorvaneGUI::reset_database);

    QMenu *help_menu = add_menu(QStringLiteral("&Help"));
    connect(help_menu->addAction(QStringLiteral("&About")), &QAction::triggered, this,
            &KorvaneGUI::show_about);

    setMenuBar(bar);
}

void KorvaneGUI::show_about()
{
    const QString maker = korvane::build::maker_url().toHtmlEscaped();
    QMessageBox::about(
        this, QStringLiteral("About Korvane"),
        QStringLiteral("<h2>Halcyra %1</h2>"
                       "<p>A desktop application that monitors web sites and alerts you when "
                       "one stops answering.</p>"
                       "<p>Developed by <b>Quorvex</b></p>"
                       "<p>Visit us at: <a href=\"%2\">%2</a></p>")
            .arg(korvane::build::version(), maker));
}
