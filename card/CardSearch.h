#pragma once

// Looking for mounted cards, which may take long or never end: a volume
// that does not answer (a hung network share, a stuck card reader, a
// stopped FUSE server) blocks whoever asks it. The window starts a search
// and carries on; the answer comes as a signal. TMountedCardSearch is the
// real one; tests put in their own.

#include <QObject>
#include <QStringList>

class TCardSearch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts a search unless one is under way; Found follows once, on this
    // object's thread.
    virtual void Start() = 0;

signals:
    // cards: the mount points holding a card, in the mount table's order;
    // silentMounts: the mount points that did not answer in time.
    void Found(const QStringList& cards, const QStringList& silentMounts);
};
