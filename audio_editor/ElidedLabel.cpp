/*
 * A QLabel whose paint elides its full text to the width of contentsRect, using the mode given at
 * construction. It draws through the style so alignment and the enabled state still apply.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

TElidedLabel::TElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), FMode(mode)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TElidedLabel::SetTextAndHint(const QString& text)
{
    setText(text);
    setToolTip(text);
}

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), FMode, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
