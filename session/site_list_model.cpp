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
    if (role == Qt::DisplayRole)
        return shown_url_(sites[std::size_t(at)].url);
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
