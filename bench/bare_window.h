#pragma once

#include <QMainWindow>
#include <QSet>
#include <QStringList>

class QLabel;
class QListWidget;

namespace korvane::bench {

// The window's widgets and looks as a plain QMainWindow, with nothing of the
// program behind them: no store, no worker, no timers, no handlers. The
// floor for start-up, and, with the straightforward rebuild and restyle
// below, the reference the result and flasher figures are set against.
class BareWindow : public QMainWindow {
public:
    explicit BareWindow(const QStringList &sites, QWidget *parent = nullptr);

    // Every row thrown away and built again while the list is shown, the
    // way the rows are described: no updates held, nothing kept.
    void rebuild_rows(const QSet<QString> &available);
    // The flasher's tick done plainly: each failing row's label looked up
    // by its object name and given the style sheet of the phase.
    void restyle_failing(const QSet<QString> &failing, bool red);

    QListWidget *list = nullptr;
    QLabel *countdown_label = nullptr;

private:
    void build_rows(const QSet<QString> &available);
    QStringList sites_;
};

} // namespace korvane::bench
