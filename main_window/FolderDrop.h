#pragma once

// A folder dragged from a file manager onto the folder bar: the bar's
// widgets take a drag of one folder (the line edit would otherwise insert
// the folder's URL as text) and report the drop.

#include <QObject>

class QWidget;

class TFolderDrop : public QObject
{
    Q_OBJECT

public:
    // Watches each of targets, which outlive it or share its parent.
    TFolderDrop(const std::initializer_list<QWidget*>& targets, QObject* parent);

signals:
    void Dropped(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
