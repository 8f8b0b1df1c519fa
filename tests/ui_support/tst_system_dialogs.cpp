// The desktop's own boxes behind TUserDialogs, answered by clicking them as a
// user does.

#include "ui_support/UserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(TSaveChoice)

class TestSystemDialogs : public QObject
{
    Q_OBJECT

private slots:
    void saveQuestionAnswers_data();
    void saveQuestionAnswers();
    void errorSaveQuestionAnswers_data();
    void errorSaveQuestionAnswers();
};

namespace {

QMessageBox* ShownBox()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

void TestSystemDialogs::saveQuestionAnswers_data()
{
    // The caption of the button clicked; none: Escape.
    QTest::addColumn<QString>("button");
    QTest::addColumn<TSaveChoice>("choice");
    QTest::newRow("save all") << QStringLiteral("Сохранить всё") << TSaveChoice::SaveAll;
    QTest::newRow("don't save") << QStringLiteral("Не сохранять") << TSaveChoice::DontSave;
    QTest::newRow("cancel") << QStringLiteral("Отмена") << TSaveChoice::Cancel;
    QTest::newRow("escape") << QString() << TSaveChoice::Cancel;
}

void TestSystemDialogs::saveQuestionAnswers()
{
    QFETCH(QString, button);
    QFETCH(TSaveChoice, choice);
    QString shownText;
    QStringList captions;
    QTimer::singleShot(0, this, [&] {
        QMessageBox* box = ShownBox();
        QVERIFY(box);
        shownText = box->text();
        for (QAbstractButton* shown : box->buttons())
            captions << shown->text();
        if (button.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        for (QAbstractButton* shown : box->buttons())
            if (shown->text() == button)
                shown->click();
    });
    TSystemDialogs dialogs;
    QCOMPARE(dialogs.AskToSave(nullptr, QStringLiteral("Есть несохранённые изменения:\r\n• настройки")), choice);
    QCOMPARE(shownText, QStringLiteral("Есть несохранённые изменения:\n• настройки"));
    captions.sort();
    QCOMPARE(captions, QStringList({QStringLiteral("Не сохранять"), QStringLiteral("Отмена"),
                                    QStringLiteral("Сохранить всё")}));
}

void TestSystemDialogs::errorSaveQuestionAnswers_data()
{
    // The caption of the button clicked; none: Escape, or Enter on the default.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saves");
    QTest::newRow("save anyway") << QStringLiteral("Сохранить всё равно") << 0 << true;
    QTest::newRow("cancel") << QStringLiteral("Отмена") << 0 << false;
    QTest::newRow("escape") << QString() << int(Qt::Key_Escape) << false;
    QTest::newRow("enter") << QString() << int(Qt::Key_Return) << false;
}

void TestSystemDialogs::errorSaveQuestionAnswers()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, saves);
    QStringList captions;
    QTimer::singleShot(0, this, [&] {
        QMessageBox* box = ShownBox();
        QVERIFY(box);
        for (QAbstractButton* shown : box->buttons())
            captions << shown->text();
        if (key != 0)
            QTest::keyClick(box, Qt::Key(key));
        for (QAbstractButton* shown : box->buttons())
            if (shown->text() == button)
                shown->click();
    });
    TSystemDialogs dialogs;
    QCOMPARE(dialogs.SaveDespiteErrors(nullptr, QStringLiteral("На карте есть ошибки")), saves);
    captions.sort();
    QCOMPARE(captions, QStringList({QStringLiteral("Отмена"), QStringLiteral("Сохранить всё равно")}));
}

QTEST_MAIN(TestSystemDialogs)
#include "tst_system_dialogs.moc"
