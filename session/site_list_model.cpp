#include "session/site_list_model.h"

#include "session/monitor_session.h"

#include <utility>

namespace korvane {

SiteListModel::SiteListModel(const MonitorSession &session,
                             std::function<QString(const QString &)> shown_url, QObject *parent)
    : QAbstractListModel(parent)
    , session_(session)
    , shown_url_(std::move(shown_url))
    , rows_(int(session.sites().size()))
{
}

int SiteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

QVariant SiteListModel::data(const QModelIndex &index, int role) const
{
    // A view may ask while the session has changed the list and the model
    // has not yet been told: a row the session no longer has is empty.
    if (!index.isValid() || index.parent().isValid() || index.row() >= rows_)
        return {};
    int at = index.row();
    // While a row goes in or out, the rows a view holds are still the old
    // ones: those below it are one further down, or up, in the session's
    // list, and the one going is no longer there.
    if (moving_from_ >= 0 && at >= moving_from_) {
        if (moving_by_ < 0 && at == moving_from_)
            return {};
        at += moving_by_ < 0 ? -1 : 1;
    }
    const std::vector<store::Site> &sites = session_.sites();
    if (std::size_t(at) >= sites.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return shown_url_(sites[std::size_t(at)].url);
    case Qt::AccessibleTextRole: {
        const QString state = state_of(std::size_t(at));
        const QString shown = shown_url_(sites[std::size_t(at)].url);
        //: A site row as a screen reader reads it: the URL, then its state.
        return state.isEmpty() ? shown : tr("%1, %2").arg(shown, state);
    }
    case Qt::AccessibleDescriptionRole:
        return state_of(std::size_t(at));
    default:
        return {};
    }
}

QString SiteListModel::state_of(std::size_t at) const
{
    if (!session_.sites()[at].enabled)
        return tr("disabled");
    switch (session_.outcome(int(at))) {
    case Outcome::available:
        return tr("available");
    case Outcome::unavailable:
        return tr("unavailable");
    case Outcome::unchecked:
        break;
    }
    return {};
}

void SiteListModel::take_list()
{
    beginResetModel();
    rows_ = int(session_.sites().size());
    endResetModel();
}

void SiteListModel::take_added(int row)
{
    if (row < 0 || row > rows_)
        return;
    moving_from_ = row;
    moving_by_ = 1;
    beginInsertRows(QModelIndex(), row, row);
    moving_from_ = -1;
    ++rows_;
    endInsertRows();
}

void SiteListModel::take_removed(int row)
{
    if (row < 0 || row >= rows_)
        return;
    moving_from_ = row;
    moving_by_ = -1;
    beginRemoveRows(QModelIndex(), row, row);
    moving_from_ = -1;
    --rows_;
    endRemoveRows();
}

} // namespace korvane
