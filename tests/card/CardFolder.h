#pragma once

// Card folders for the card tests, written with the device-file library:
// days whose rows tell which day (and which card) they belong to, STNG.BIN
// in either layout, and a music list with a Cyrillic name.

#include "card/CardLayout.h"
#include "card/CardQuestions.h"
#include "device_files/Kv3Binary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace CardFolder {

// Answers the card's questions from a list, in order, and keeps what was
// asked; a question nobody expected is answered No.
struct TScriptedQuestions : TCardQuestions
{
    bool Confirm(const QString& question) override
    {
        Asked << question;
        return !Answers.isEmpty() && Answers.takeFirst();
    }
    QList<bool> Answers;
    QStringList Asked;
};

// One lesson in zone 1 starting at firstHour + day o'clock, with music.
inline TScheduleItems DayRows(int day, int firstHour)
{
    TScheduleItem lesson;
    lesson.IsLesson = true;
    lesson.StartJob.Hour = firstHour + day;
    lesson.StartJob.Music = QStringLiteral("bell.mp3");
    lesson.StartJob.MediaType = 1;
    lesson.EndJob.Hour = firstHour + day;
    lesson.EndJob.Minute = 45;
    return {lesson};
}

// The 110048-byte working image holding DayRows: a load accepts it, and a
// save writes the 110044-byte form, so a file's size shows it was written.
inline TBytes DayImage(int day, int firstHour = 8)
{
    TBytes image = Kv3Binary::NewDayImage();
    Kv3Binary::EncodeZone(image, 0, DayRows(day, firstHour));
    return image;
}

inline TBytes SettingsFile(TKv3FirmwareFormat layout, bool externalRelays)
{
    TBytes image = Kv3Binary::NewSettingsImage();
    Kv3Binary::WriteExternalRelays(image, externalRelays);
    Kv3Binary::RestampSettingsImage(image);
    return Kv3Binary::BuildSettingsFile(image, layout);
}

inline const TMusicEntries MusicEntries{{1, QStringLiteral("bell.mp3")}, {2, QStringLiteral("перемена.wav")}};

// MUSIC.TXT of MusicEntries exactly as the editor writes it.
inline QByteArray MusicText()
{
    return "1\tbell.mp3\r\n2\t" + Kv3Binary::EncodeCp866(QStringLiteral("перемена.wav")) + "\r\n";
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline void WriteBytes(const QString& path, const TBytes& bytes)
{
    WriteBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A whole card: eight days, STNG.BIN and MUSIC.TXT, in KV_SCHED and
// KV_SETNG or flat in the root.
struct TCardFiles
{
    bool Flat = false;
    TKv3FirmwareFormat SettingsLayout = TKv3FirmwareFormat::ffSeptember2026;
    bool ExternalRelays = false;
    int FirstHour = 8;

    void WriteTo(const QString& root) const
    {
        const QString days = Flat ? root : root + QStringLiteral("/KV_SCHED");
        const QString settings = Flat ? root : root + QStringLiteral("/KV_SETNG");
        for (int day = 0; day < CardLayout::DayCount; ++day)
            WriteBytes(days + QStringLiteral("/DAY%1.BIN").arg(day), DayImage(day, FirstHour));
        WriteBytes(settings + QStringLiteral("/STNG.BIN"), SettingsFile(SettingsLayout, ExternalRelays));
        WriteBytes(root + QStringLiteral("/MUSIC.TXT"), MusicText());
    }
};

// The message of what action raised, or "<no exception>".
inline QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// Every file under root, as sorted paths relative to it.
inline QStringList FilesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Another program's rewrite of the file at path in place: the same file
// written over with bytes and its times put back, which on FAT leaves
// nothing but the content to tell. The file's status before and after, for
// the test to compare; Ok false when a step failed.
struct TInPlaceRewrite
{
    bool Ok = false;
    struct stat Before {};
    struct stat After {};
};

inline TInPlaceRewrite RewriteKeepingTimes(const QString& path, const TBytes& bytes)
{
    TInPlaceRewrite rewrite;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &rewrite.Before) != 0)
        return rewrite;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return rewrite;
    file.close();
    const struct timespec times[2] = {rewrite.Before.st_atim, rewrite.Before.st_mtim};
    rewrite.Ok = ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0 && ::stat(name.constData(), &rewrite.After) == 0;
    return rewrite;
}

} // namespace CardFolder
