#pragma once

#include <QLabel>

namespace korvane {

// The two labels of the window whose texts change by themselves, as an
// assistive tool reads them. Each is made empty and given its text after:
// an interface Qt looked up while the base class was being made would be a
// plain label's, kept for the widget's life.

// The banner: a status element whose name is its text, so that the one event
// of a new text carries the whole message. A screen reader hears it when the
// text changes, not when the look flashes.
class BannerLabel : public QLabel {
    Q_OBJECT
public:
    explicit BannerLabel(QWidget *parent = nullptr);
};

// The countdown: it changes every second, so it keeps one name and tells
// nothing; the time it shows is its description, read when asked for.
class CountdownLabel : public QLabel {
    Q_OBJECT
public:
    explicit CountdownLabel(QWidget *parent = nullptr);
};

// Lets Qt find the two labels' interfaces; once, before either is made.
void install_status_label_accessibles();

} // namespace korvane
