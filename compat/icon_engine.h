#pragma once

// QIconEngine::availableSizes is const in Qt 5 and not in Qt 6: an engine
// derives from this one and names its sizes in `sizes`, the same on both.

#include <QIconEngine>
#include <QList>
#include <QSize>

namespace korvane::compat {

class IconEngine : public QIconEngine {
public:
    virtual QList<QSize> sizes() const = 0;

#if QT_VERSION_MAJOR >= 6
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return sizes();
    }
#else
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) const override
    {
        return sizes();
    }
#endif
};

} // namespace korvane::compat
