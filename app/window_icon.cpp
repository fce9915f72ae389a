#include "app/window_icon.h"

#include "compat/icon_engine.h"

#include <QPixmap>

#include <algorithm>

namespace korvane::desktop {

namespace {

class FileIconEngine : public compat::IconEngine {
public:
    explicit FileIconEngine(const QMap<int, QString> &files)
        : files_(files)
    {
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return one_image(std::max(size.width(), size.height())).pixmap(size, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return one_image(std::max(size.width(), size.height())).actualSize(size, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        one_image(std::max(rect.width(), rect.height()))
            .paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QList<QSize> sizes() const override
    {
        QList<QSize> sizes;
        for (const int side : files_.keys())
            sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine *clone() const override { return new FileIconEngine(*this); }

private:
    // The file that serves `side` pixels (the smallest at least as wide, else
    // the largest) as an icon of its one image, which scales it down to fit
    // and makes the looks of the other modes the usual way.
    QIcon one_image(int side)
    {
        if (files_.isEmpty())
            return {};
        auto file = files_.lowerBound(side);
        if (file == files_.end())
            --file;
        QPixmap &loaded = loaded_[file.key()];
        if (loaded.isNull())
            loaded.load(file.value());
        return loaded.isNull() ? QIcon() : QIcon(loaded);
    }

    QMap<int, QString> files_;
    QMap<int, QPixmap> loaded_;
};

} // namespace

QIcon icon_from_files(const QMap<int, QString> &files)
{
    return QIcon(new FileIconEngine(files));
}

QIcon window_icon()
{
    QMap<int, QString> files;
    for (const int side : {16, 32, 48, 64, 128, 256})
        files.insert(side, QStringLiteral(":/icons/korvane-%1.png").arg(side));
    return icon_from_files(files);
}

} // namespace korvane::desktop
