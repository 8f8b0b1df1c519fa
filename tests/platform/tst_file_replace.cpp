// Replacing a file in one step, on real files in a temporary folder: what
// each mode does to both files, and the errno a failed step reports.
#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // Where a save lands: regular files directly or through links; anything
    // else is refused, whatever the links say.
    void resolveSaveTarget_data()
    {
        QTest::addColumn<QString>("path");      // in the folder of the case
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("target");    // expected, in the same folder
        QTest::newRow("regular file") << "real.bin" << 0 << "real.bin";
        QTest::newRow("missing file") << "new.bin" << 0 << "new.bin";
        QTest::newRow("link to a regular file") << "to-real" << 0 << "real.bin";
        QTest::newRow("chain of links") << "to-to-real" << 0 << "real.bin";
        QTest::newRow("link to nothing") << "to-new" << 0 << "new.bin";
        QTest::newRow("FIFO") << "fifo" << NotRegularFileError << "";
        QTest::newRow("link to a FIFO") << "to-fifo" << NotRegularFileError << "";
        QTest::newRow("link to a device") << "to-null" << NotRegularFileError << "";
        QTest::newRow("folder") << "folder" << NotRegularFileError << "";
        QTest::newRow("loop of links") << "loop-a" << ELOOP << "";
    }
    void resolveSaveTarget()
    {
        QFETCH(QString, path);
        QFETCH(int, error);
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WriteText(dir.filePath("real.bin"), "real");
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        for (const auto& [link, to] : {std::pair{"to-real", "real.bin"}, {"to-to-real", "to-real"}, {"to-new", "new.bin"},
                                       {"to-fifo", "fifo"}, {"to-null", "/dev/null"}, {"loop-a", "loop-b"}, {"loop-b", "loop-a"}})
            QVERIFY(::symlink(to, QFile::encodeName(dir.filePath(link)).constData()) == 0);
        QString resolved;
        QCOMPARE(ResolveSaveTarget(dir.filePath(path), resolved), error);
        if (error == 0)
            QCOMPARE(resolved, dir.filePath(target));
        QVERIFY(!ReplaceErrorText(error).isEmpty());
    }

    // A link planted in a shared sticky folder (/tmp) by another user is not
    // followed, as the kernel would not follow it when opening the path;
    // this user's own links there, and other users' links elsewhere, are.
    // Needs root to give the link and the folder another owner.
    void foreignLinkInStickyFolder_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<bool>("linkOurs");
        QTest::addColumn<bool>("folderOfLinkOwner");
        QTest::addColumn<int>("error");
        QTest::newRow("other user's link, sticky folder") << true << false << false << int(ForeignLinkError);
        QTest::newRow("our link, sticky folder") << true << true << false << 0;
        QTest::newRow("other user's link, folder not sticky") << false << false << false << 0;
        QTest::newRow("link of the sticky folder's owner") << true << false << true << 0;
    }
    void foreignLinkInStickyFolder()
    {
        QFETCH(bool, sticky);
        QFETCH(bool, linkOurs);
        QFETCH(bool, folderOfLinkOwner);
        QFETCH(int, error);
        if (::geteuid() != 0)
            QSKIP("giving a link another user needs root");
        const struct passwd* other = ::getpwnam("nobody");
        QVERIFY(other);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString shared = dir.filePath("shared");
        QVERIFY(QDir(dir.path()).mkdir("shared"));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), sticky ? 01777 : 0777) == 0);
        if (folderOfLinkOwner)
            QVERIFY(::chown(QFile::encodeName(shared).constData(), other->pw_uid, other->pw_gid) == 0);
        const QString ours = dir.filePath("ours.bin");
        WriteText(ours, "ours");
        const QByteArray link = QFile::encodeName(shared + "/schedule.pdf");
        QVERIFY(::symlink(QFile::encodeName(ours).constData(), link.constData()) == 0);
        if (!linkOurs)
            QVERIFY(::lchown(link.constData(), other->pw_uid, other->pw_gid) == 0);
        QString resolved;
        QCOMPARE(ResolveSaveTarget(QFile::decodeName(link), resolved), error);
        if (error == 0)
            QCOMPARE(resolved, ours);
        else
            QVERIFY(ReplaceErrorText(error).contains("sticky"));
    }

    // Where a save finally writes, the links of its folders resolved too,
    // also below a folder it would create.
    void resolvedSavePath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("card/real"));
        QVERIFY(QDir(dir.path()).mkpath("outside"));
        const QString card = QFileInfo(dir.filePath("card")).canonicalFilePath();
        const QString outside = QFileInfo(dir.filePath("outside")).canonicalFilePath();
        QVERIFY(::symlink("../outside", QFile::encodeName(dir.filePath("card/away")).constData()) == 0);
        QVERIFY(::symlink("real", QFile::encodeName(dir.filePath("card/near")).constData()) == 0);
        QVERIFY(::symlink("../../outside/x.bin", QFile::encodeName(dir.filePath("card/real/out.bin")).constData()) == 0);
        QCOMPARE(ResolvedSavePath(dir.filePath("card/near/DAY0.BIN")), card + "/real/DAY0.BIN");
        QCOMPARE(ResolvedSavePath(dir.filePath("card/away/DAY0.BIN")), outside + "/DAY0.BIN");
        QCOMPARE(ResolvedSavePath(dir.filePath("card/real/out.bin")), outside + "/x.bin");
        QCOMPARE(ResolvedSavePath(dir.filePath("card/new/sub/DAY0.BIN")), card + "/new/sub/DAY0.BIN");
    }

    // A save killed before its rename leaves its hidden file unlocked; the
    // next save to the same target removes it, never one still locked by a
    // live save nor one of another target. A second name of a live file
    // stands for the leftover: it shares the live file's lock until then.
    void staleTemporariesGoWithTheNextSave()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath("DAY0.BIN");
        const auto leftoverOf = [](const TReplaceTemp& temp) {
            QString name = temp.Path();
            name.replace(name.size() - 8, 8, "0000beef");
            return name;
        };
        TReplaceTemp live, other;
        QCOMPARE(live.Create(target), 0);
        QCOMPARE(other.Create(dir.filePath("DAY1.BIN")), 0);
        QVERIFY(QFileInfo(live.Path()).fileName().startsWith(".kv3-"));
        const QString leftover = leftoverOf(live), otherLeftover = leftoverOf(other);
        QVERIFY(::link(QFile::encodeName(live.Path()).constData(), QFile::encodeName(leftover).constData()) == 0);
        QVERIFY(::link(QFile::encodeName(other.Path()).constData(), QFile::encodeName(otherLeftover).constData()) == 0);

        TReplaceTemp next;
        QCOMPARE(next.Create(target), 0);
        QVERIFY(QFileInfo::exists(leftover));  // still locked by the live save
        next.Discard();
        live.Discard();
        other.Discard();
        QVERIFY(QFileInfo::exists(leftover) && QFileInfo::exists(otherLeftover));

        QCOMPARE(next.Create(target), 0);
        QVERIFY(!QFileInfo::exists(leftover));
        QVERIFY(QFileInfo::exists(otherLeftover));
        next.Discard();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(otherLeftover).fileName()});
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
