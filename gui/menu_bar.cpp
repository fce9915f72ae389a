/*
 * Builds the window's menu bar and the About box that its Help menu opens. Every menu comes from
 * one lambda, which gives it the same palette and style sheet. The commands of the Database and
 * Help menus come from a second one, which names each action and connects it to a member function
 * of the window. The finished bar is handed to the window last.
 */
#include "gui/main_window.h"

#include "config/build_config.h"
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
    // The bar is the menu's parent because addMenu() with a ready menu does not take ownership;
    // the menu is deleted with the bar.
    auto add_menu = [&](const QString &title) {
        auto *menu = new QMenu(title, bar);
        menu->setPalette(menu_palette);
        menu->setStyleSheet(look);
        bar->addMenu(menu);
        return menu;
    };

    QMenu *file_menu = add_menu(tr("&File"));
    QAction *exit_action = file_menu->addAction(tr("E&xit"));
    exit_action->setObjectName(QStringLiteral("exit_action"));
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Goes through close(), so a close event handler has its say, as with the window's own close
    // button.
    connect(exit_action, &QAction::triggered, this, &QWidget::close);

    QMenu *database_menu = add_menu(tr("&Database"));
    // Named so that the tests trigger them as the menu does.
    auto add_command = [this](QMenu *menu, const QString &object_name, const QString &text,
                              void (KorvaneGUI::*command)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(object_name);
        connect(action, &QAction::triggered, this, command);
    };
    add_command(database_menu, QStringLiteral("export_action"), tr("&Export Database"),
                &KorvaneGUI::export_database);
    add_command(database_menu, QStringLiteral("import_action"), tr("&Import Database"),
                &KorvaneGUI::import_database);
    add_command(database_menu, QStringLiteral("open_folder_action"), tr("&Open Database Folder"),
                &KorvaneGUI::open_database_folder);
    add_command(database_menu, QStringLiteral("reset_action"), tr("&Reset Database"),
                &KorvaneGUI::reset_database);

    QMenu *help_menu = add_menu(tr("&Help"));
    add_command(help_menu, QStringLiteral("about_action"), QStringLiteral("&About"),
                &KorvaneGUI::show_about);

    setMenuBar(bar);
}

void KorvaneGUI::show_about()
{
    // Escaped once for both uses; quotes are escaped too, so the address cannot end the href
    // attribute early.
    const QString maker = korvane::build::maker_url().toHtmlEscaped();
    // One arg() call fills all five markers in a single pass, so a %2 inside an inserted text
    // stays as it is.
    QMessageBox::about(
        this, tr("About Korvane"),
        QStringLiteral("<h2>%1 %2</h2><p>%3</p><p>%4</p><p>%5</p>")
            .arg(korvane::build::product_name().toHtmlEscaped(), korvane::build::version(),
                 tr("A desktop application that monitors web sites and alerts you when one "
                    "stops answering."),
                 tr("Developed by <b>%1</b>").arg(korvane::build::company_name().toHtmlEscaped()),
                 tr("Visit us at: %1").arg(QStringLiteral("<a href=\"%1\">%1</a>").arg(maker))));
}
