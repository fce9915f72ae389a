#pragma once

#include <QAbstractListModel>
#include <QString>

#include <functional>

namespace korvane {

class MonitorSession;

// The session's list as a list model: row `i` is the session's site at `i`,
// its text the site's URL. It holds no copy of the list, so that another
// list of any length is a reset and nothing more; its owner tells it, after
// the session changed the list, which way the rows changed. Until then the
// rows it reports are the ones it was last told of.
//
// What a screen reader reads of a row adds the site's state ("available",
// "unavailable", "disabled"), made from the session's outcome and flag at
// that place when it is asked for. A result tells the views nothing: a
// screen reader reads the state when it visits a row, and a signal for the
// whole list would have the list repaint every row at every result.
class SiteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // `shown_url` makes a row's text of its URL (the list shows control
    // characters as symbols).
    SiteListModel(const MonitorSession &session, std::function<QString(const QString &)> shown_url,
                  QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The session holds another list: every row is new.
    void take_list();
    // The session added the site at `row`, or took the one at `row` out.
    void take_added(int row);
    void take_removed(int row);

private:
    // The state word of the session's site at `at`; none before a result
    // has reached it.
    QString state_of(std::size_t at) const;

    const MonitorSession &session_;
    std::function<QString(const QString &)> shown_url_;
    int rows_ = 0;
    // The row going in (by 1) or out (by -1) while the views are told it
    // will, else -1.
    int moving_from_ = -1;
    int moving_by_ = 0;
};

} // namespace korvane
