// Qt's own standard texts in Russian, like the rest of the interface.

#include "ui_support/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TestRussianTexts : public QObject
{
    Q_OBJECT

private slots:
    void standardButtonsAreRussian();
};

void TestRussianTexts::standardButtonsAreRussian()
{
    // The Russian catalogues are installed before the box is built, so the standard buttons made
    // with it take their texts from them; the instance is the one QTEST_MAIN creates.
    InstallRussianQtTranslations(*QCoreApplication::instance());
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Ampersands are removed before comparing, since a translation may mark a mnemonic letter in
    // the caption and the check should hold either way.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

QTEST_MAIN(TestRussianTexts)
#include "tst_russian_texts.moc"
