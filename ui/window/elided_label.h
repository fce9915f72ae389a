#pragma once

#include <QLabel>

namespace korvane {

// A one-line label that, when its room is too narrow, shows its text shortened
// with an ellipsis and the whole text in its tooltip. text() stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvane
