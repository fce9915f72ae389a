#pragma once

#include <QLabel>
#include <QStringList>

namespace korvane {

// A one-line label that, when its room is too narrow, shows its text shortened
// with an ellipsis and the whole text in its tooltip. text() stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    // At least as wide as the widest of `texts` would be: a layout then
    // keeps one place for the label whichever of them it shows.
    QSize sizeHint() const override;
    void keep_room_for(const QStringList &texts);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList room_texts_;
};

} // namespace korvane
