#pragma once

// Lists, spin boxes and masked fields change their value under the wheel
// only while they have the keyboard focus. Otherwise the wheel belongs to
// the page: it is handed to the scroll area around the control, so that
// scrolling the settings page over "Реле усилителя" scrolls the page and
// picks no other relay. Such controls no longer take the focus from the
// wheel either; a click or Tab gives it to them.
//
// Watches the application's events for one window. Install it before the
// audio editor's wheel route (TAudioWheelRoute), so that the route, which
// Qt asks first, still offers every wheel turn to the audio editor first.

#include <QObject>

class QWidget;

class TWheelFocusGuard : public QObject
{
    Q_OBJECT

public:
    explicit TWheelFocusGuard(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FWindow;
};
