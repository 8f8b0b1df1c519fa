#pragma once

// While the audio page is the active page, every wheel turn anywhere in the
// window is offered to the audio editor first, wherever the pointer is; only
// what the editor declines is scrolled as usual. On the other pages the
// editor never sees the wheel.

#include <QObject>

class QTabWidget;
class TAudioEditor;

class TAudioWheelRoute : public QObject
{
    Q_OBJECT

public:
    // Watches the application's wheel events for the window of pages.
    TAudioWheelRoute(QTabWidget* pages, TAudioEditor* editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* FPages;
    TAudioEditor* FEditor;
};
