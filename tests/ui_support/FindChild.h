#pragma once

// A control of a window by its component name; the test stops without it.

#include <QObject>
#include <QString>
#include <QtGlobal>

template <class T>
T* Child(const QObject& parent, const QString& name = QString())
{
    T* child = parent.findChild<T*>(name);
    if (!child)
        qFatal("no %s named \"%s\"", T::staticMetaObject.className(), qPrintable(name));
    return child;
}
