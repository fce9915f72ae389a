#pragma once

#include "storage/store.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include <vector>

class QWidget;

// What the window benchmarks, the idle measure and the stall probe share: a
// seeded store under a HOME of their own, and a count of paint events.
class KorvaneGUI;

namespace korvane::bench {

// Settings of a seeded store: the tone off unless asked for, so no result
// handled in a measurement also starts a tone.
store::Settings quiet_settings(qint64 timeout_seconds);

// A fresh store under `home` holding `sites` (all enabled) and `settings`.
void seed_store(const QString &home, const QStringList &sites, const store::Settings &settings);

// Makes `home` this process's HOME, where the window opens its store.
void use_home(const QString &home);

// Seeds the store under `home`, makes it HOME and opens the real window on
// it; null with `error` set when the window does not open.
std::unique_ptr<KorvaneGUI> open_seeded_window(const QString &home, const QStringList &sites,
                                               const store::Settings &settings, std::string &error);

// "http://127.0.0.1:<port>/<prefix><i>..." for i in [0, count).
QStringList numbered_urls(const QString &base, int count, const QString &suffix = QString());

// Counts paint events of every widget of one window, so a measurement can
// run until the frame it caused has been painted.
class PaintWatch : public QObject {
public:
    PaintWatch();
    ~PaintWatch() override;
    void watch(QWidget *window);
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    int paints_ = 0;
};

// Runs the pending events (layout, item view layout, update requests) until
// a paint has happened and the frame is complete. False when nothing was
// painted after several rounds.
bool settle_until_painted(const PaintWatch &watch, int paints_before);

// Widget classes and how many of each a window holds, the program's own
// classes counted as the Qt classes they derive from: two windows built
// alike show the same census.
QMap<QString, int> widget_census(const QWidget *window);
QString census_difference(const QMap<QString, int> &a, const QMap<QString, int> &b);

} // namespace korvane::bench
