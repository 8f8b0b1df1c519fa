// Replacing a file in one step, on real files in a temporary folder: what
// each mode does to both files, and the errno a failed step reports.
#include "platform/FileReplace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

Q_DECLARE_METATYPE(TReplaceMode)

namespace {

void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

// The file's content, or "<none>" when there is no such file.
QByteArray ContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

class TestFileReplace : public QObject
{
    Q_OBJECT

private slots:
    void replaceFile_data()
    {
        QTest::addColumn<TReplaceMode>("mode");
        QTest::addColumn<QByteArray>("source");   // before; "<none>" for no file
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("sourceAfter");
        QTest::addColumn<QByteArray>("targetAfter");
        const auto overwrite = TReplaceMode::Overwrite, keep = TReplaceMode::KeepExisting;
        const QByteArray none("<none>");
        QTest::newRow("overwrite replaces") << overwrite << QByteArray("new") << QByteArray("old") << 0 << none << QByteArray("new");
        QTest::newRow("overwrite, no target") << overwrite << QByteArray("new") << none << 0 << none << QByteArray("new");
        QTest::newRow("keep, no target") << keep << QByteArray("new") << none << 0 << none << QByteArray("new");
        QTest::newRow("keep refuses, both stay") << keep << QByteArray("new") << QByteArray("old") << EEXIST << QByteArray("new") << QByteArray("old");
        QTest::newRow("overwrite, no source") << overwrite << none << QByteArray("old") << ENOENT << none << QByteArray("old");
        QTest::newRow("keep, no source") << keep << none << none << ENOENT << none << none;
    }
    void replaceFile()
    {
        QFETCH(TReplaceMode, mode);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, target);
        QFETCH(int, error);
        QFETCH(QByteArray, sourceAfter);
        QFETCH(QByteArray, targetAfter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString from = dir.filePath(QStringLiteral(".Звонок.mp3.part"));
        const QString to = dir.filePath(QStringLiteral("Звонок.mp3"));
        for (const auto& [path, text] : {std::pair{from, source}, std::pair{to, target}})
            if (text != "<none>")
                WriteText(path, text);
        QCOMPARE(ReplaceFile(from, to, mode), error);
        QCOMPARE(ContentOf(from), sourceAfter);
        QCOMPARE(ContentOf(to), targetAfter);
    }

    // The errno of each flush, so that callers can name what failed.
    void syncs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("DAY0.BIN"));
        WriteText(file, "day");
        QCOMPARE(SyncFile(file), 0);
        QCOMPARE(SyncFolderOf(file), 0);
        QCOMPARE(SyncFile(dir.filePath(QStringLiteral("absent"))), ENOENT);
        QCOMPARE(SyncFolderOf(dir.filePath(QStringLiteral("absent/DAY0.BIN"))), ENOENT);
    }
};

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_file_replace.moc"
