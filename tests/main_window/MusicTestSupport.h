#pragma once

// Shared by the music tests of the main window: a card folder with a music
// list and music files, and ways to read the music grid and the schedule
// page's file list.

#include "MainWindowTestSupport.h"

#include "device_files/MusicList.h"

#include <QAction>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

namespace TestMusic {

inline QString MusicFolder(const QString& root)
{
    return root + QStringLiteral("/KV_MUSIC");
}

// A file of a few bytes: listing and copying never look inside.
inline void WriteFile(const QString& path, const QByteArray& content = QByteArrayLiteral("ID3"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestCard::WriteRaw(path, content);
}

inline void WriteMusicList(const QString& root, const TMusicEntries& entries)
{
    Kv3Binary::WriteMusicListFile(root + QStringLiteral("/MUSIC.TXT"), entries);
}

inline TMusicEntries ReadMusicList(const QString& root)
{
    return Kv3Binary::ReadMusicListFile(root + QStringLiteral("/MUSIC.TXT"));
}

inline QTableWidget* MusicGrid(const TMainForm& form)
{
    return Child<QTableWidget>(form, QStringLiteral("MusicGrid"));
}

// The grid's data rows as "media|name".
inline QStringList GridRows(const TMainForm& form)
{
    QStringList rows;
    QTableWidget* grid = MusicGrid(form);
    for (int row = 0; row < grid->rowCount(); ++row) {
        auto text = [grid, row](int col) { return grid->item(row, col) ? grid->item(row, col)->text() : QString(); };
        rows << text(0) + QLatin1Char('|') + text(1);
    }
    return rows;
}

inline QListWidget* FileList(const TMainForm& form)
{
    return Child<QListWidget>(form, QStringLiteral("MusicFileList"));
}

inline QStringList ListedFiles(const TMainForm& form)
{
    QStringList names;
    for (int i = 0; i < FileList(form)->count(); ++i)
        names << FileList(form)->item(i)->text();
    return names;
}

inline QString SelectedFile(const TMainForm& form)
{
    const QList<QListWidgetItem*> selected = FileList(form)->selectedItems();
    return selected.isEmpty() ? QString() : selected.constFirst()->text();
}

inline void SelectFile(const TMainForm& form, const QString& name)
{
    const QList<QListWidgetItem*> found = FileList(form)->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    FileList(form)->setCurrentItem(found.constFirst());
}

inline void ShowPage(const TMainForm& form, const QString& name)
{
    Child<QTabWidget>(form, QStringLiteral("Pages"))->setCurrentWidget(Child<QWidget>(form, name));
}

// Files in folder whose name starts with a dot: what an unfinished save
// would leave behind.
inline QStringList HiddenFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QRegularExpression(QStringLiteral("^\\.")));
}

} // namespace TestMusic
