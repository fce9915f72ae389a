#pragma once

// The window's widgets and menu actions, reached the way a test drives the
// window: found by their object names (the site list's rows by their kind),
// never through the window's members. Qt Widgets only, so the benchmarks
// drive the window through it too.

#include "gui/main_window.h"
#include "gui/site_rows.h"

#include <QAbstractButton>
#include <QAction>
#include <QEventLoop>
#include <QLatin1String>
#include <QListView>
#include <QTimer>
#include <QtGlobal>

namespace korvane::testing {

// The window's `W` named `name`. A name it lacks (a widget renamed, a name
// misspelt) ends the run with a message naming it, where a null pointer
// would only crash.
template <class W> W *widget(const KorvaneGUI &gui, const char *name)
{
    W *found = gui.findChild<W *>(QLatin1String(name));
    if (!found)
        qFatal("The window has no %s named \"%s\"", W::staticMetaObject.className(), name);
    return found;
}

// Clicks the named button, as the user does.
inline void click(const KorvaneGUI &gui, const char *name)
{
    widget<QAbstractButton>(gui, name)->click();
}

// Triggers the named menu action, as choosing its menu entry does.
inline void trigger(const KorvaneGUI &gui, const char *name)
{
    widget<QAction>(gui, name)->trigger();
}

// Triggers the named menu action and lets the window run until the import or
// the reset it started has ended and the window has shown how: false when it
// has not ended within `timeout_ms`.
inline bool trigger_and_wait(const KorvaneGUI &gui, const char *name, int timeout_ms = 30000)
{
    trigger(gui, name);
    MonitorSession &session = gui.session();
    if (session.replacing()) {
        QEventLoop loop;
        // Connected after the window's handlers: they have run when it quits.
        QObject::connect(&session, &MonitorSession::import_ended, &loop, &QEventLoop::quit);
        QObject::connect(&session, &MonitorSession::reset_ended, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !session.replacing();
}

// The site list's rows as the list reports them, and the text of the row at
// `row` (what a screen reader reads as the row's name).
inline int list_rows(const KorvaneGUI &gui)
{
    return widget<QListView>(gui, "website_list")->model()->rowCount();
}

inline QString item_text(const KorvaneGUI &gui, int row)
{
    const QAbstractItemModel *model = widget<QListView>(gui, "website_list")->model();
    return model->data(model->index(row, 0)).toString();
}

// The site list's rows (the list's one SiteRows).
inline SiteRows &rows_of(const KorvaneGUI &gui)
{
    auto *rows = gui.findChild<SiteRows *>();
    if (!rows)
        qFatal("The window has no site rows");
    return *rows;
}

} // namespace korvane::testing
