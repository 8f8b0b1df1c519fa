#pragma once

// The waveform's own window: it paints nothing itself and forwards its
// paint, mouse and key events to the editor panel, which draws from cached
// layers. It is opaque and never erases its background, so nothing flickers.
// Tab gives it the focus, where the arrow keys move a marker; a click leaves
// the focus with the panel.

#include <QWidget>

class TAudioWaveView : public QWidget
{
    Q_OBJECT

public:
    explicit TAudioWaveView(QWidget* parent = nullptr);

    // The view keeps the mouse while a drag runs; Qt delivers the moves of a
    // held button to the pressed widget anyway, so this records who owns the
    // drag and raises CaptureLost when something else takes the mouse.
    bool MouseCapture() const { return FCapture; }
    void SetMouseCapture(bool capture) { FCapture = capture; }

signals:
    void Painted(QPaintEvent* event);
    void MousePressed(QMouseEvent* event);
    void MouseMoved(QMouseEvent* event);
    void MouseReleased(QMouseEvent* event);
    void DoubleClicked();
    void MouseLeft();
    void CaptureLost();
    // A key pressed while the view has the focus; the panel accepts what it
    // uses, and the rest goes on to the parents as usual.
    void KeyPressed(QKeyEvent* event);
    void FocusChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool FCapture = false;
};
