#pragma once

// A one-line label that shortens a text too long for it with an ellipsis
// (in the middle for paths, at the end for messages) and keeps the whole
// text as its text() and its tooltip.

#include <QLabel>

class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    TElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);
    // The text shown, shortened as needed; the tooltip holds all of it.
    void SetTextAndHint(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode FMode;
};
