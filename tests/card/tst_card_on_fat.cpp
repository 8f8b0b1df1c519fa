// A card on a FAT volume, the controller's own medium: a day rewritten in
// place by another program keeps its size, inode and times there (FAT keeps
// no change time of its own), so only its content tells the save that it
// changed under an edit of this editor.

#include "CardFolder.h"
#include "FatImage.h"

#include "card/Kv3Card.h"

#include <QTemporaryDir>
#include <QtTest>


using namespace CardFolder;
using namespace Kv3Binary;

class TestCardOnFat : public QObject
{
    Q_OBJECT

private slots:
    void dayRewrittenInPlaceIsAskedAbout()
    {
        QTemporaryDir folder;
        TFatImage fat(folder.path(), 4);
        if (const QString unavailable = fat.MakeAndMount(); !unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        qInfo("FAT image mounted with %s", qPrintable(fat.Driver()));
        TCardFiles{}.WriteTo(fat.MountPoint());
        TScriptedQuestions questions;
        TKv3Card card(questions);
        card.Load(fat.MountPoint());
        card.StoreZone(3, 1, DayRows(3, 12));

        const QString path = card.DayFilePath(3);
        const TBytes theirs = DayImage(3, 15);
        const TInPlaceRewrite rewrite = RewriteKeepingTimes(path, theirs);
        QVERIFY(rewrite.Ok);
        const struct stat& before = rewrite.Before;
        const struct stat& after = rewrite.After;
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        qInfo("change time %s", after.st_ctim.tv_sec == before.st_ctim.tv_sec ? "kept" : "moved");

        questions.Answers = {false};
        QVERIFY(!card.SaveAll());
        QCOMPARE(questions.Asked.size(), 1);
        QVERIFY2(questions.Asked[0].contains(path), qPrintable(questions.Asked[0]));
        QCOMPARE(ReadFileBytes(path), theirs);

        QVERIFY(fat.Unmount());
        const TFatImage::TRunResult checked = fat.Check();
        QVERIFY2(checked.Ok, qPrintable(checked.Output));
    }
};

QTEST_GUILESS_MAIN(TestCardOnFat)
#include "tst_card_on_fat.moc"
