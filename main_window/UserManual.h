#pragma once

// The user manual: where it lies beside the program, which chapter belongs
// to the window in front, and the F1 key that opens that chapter.

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace UserManual {

// The contents page, the chapter every other page links back to.
inline const QString ContentsPage = QStringLiteral("index.html");

// The contents pages looked for, in order: a folder "manual" beside the
// program (the build tree, and a program carried on a card with its
// manual), then the one the Debian package installs.
QStringList ContentsCandidates(const QString& programFolder);
// The folder of the first contents page that exists; empty when none does.
QString Folder(const QString& programFolder);
// The chapter (a file of the manual's folder) about the window in front:
// a dialog by its kind, the main window by the page shown.
QString ChapterFor(const QWidget* window);

} // namespace UserManual

// F1 anywhere in the program, a dialog included: asks for the chapter of the
// window the key was pressed in. A modal dialog blocks the window's own
// shortcuts, so the key is caught on its way to any widget instead.
class TManualKey : public QObject
{
    Q_OBJECT

public:
    explicit TManualKey(QObject* parent);

signals:
    void ChapterRequested(const QString& chapter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
