// "Справка": the version box and the window with the components' licences.

#include "MainForm.h"
#include "UserDialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// When the executable's path no longer exists, the text "не определена" takes the place of the
// date.
void TMainForm::ShowVersion()
{
    // The program's own file date stands for its build date.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString date = program.exists() ? program.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                          : QStringLiteral("не определена");
    Dialogs.Information(this, QStringLiteral("Редактор файлов расписания, настроек и музыки KV3.\r\nВерсия: 1.1\r\n"
                                             "Дата компиляции: ")
                                  + date + QStringLiteral("\r\n") + QStringLiteral("Форматы: DAY0.BIN...DAY7.BIN, STNG.BIN, MUSIC.TXT.")
                                  + QStringLiteral("\r\n")
                                  + QStringLiteral("Обработка звука: FFmpeg (LGPLv3), встроенный в программу.")
                                  + QStringLiteral("\r\n")
                                  + QStringLiteral("Лицензии и исходный код: Справка / Компоненты и лицензии."));
}

void TMainForm::ShowLicences()
{
    // The dialog lives on the stack and runs modally through Dialogs. Its children are parented to
    // it and are destroyed with it when the method returns.
    QDialog window(this);
    window.setObjectName(QStringLiteral("LicencesWindow"));
    window.setWindowTitle(QStringLiteral("Компоненты и лицензии"));
    window.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    window.resize(Scaled(760), Scaled(580));
    window.setMinimumSize(Scaled(360), Scaled(240));
    // A layout with no margins and no spacing lets the text box reach the window's edges above the
    // bottom strip.
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The licence texts come with the bundled audio tools; until those are
    // part of the program the box stays empty.
    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Stretch 1 gives all extra height from a resize to the text box, while the strip keeps its
    // fixed height of 44.
    column->addWidget(text, 1);

    auto* bottom = new QWidget(&window);
    bottom->setFixedHeight(Scaled(44));
    column->addWidget(bottom);
    auto* closeButton = new QPushButton(QStringLiteral("Закрыть"), bottom);
    // The button is placed by hand inside the strip rather than by the layout: 12 from the strip's
    // left, and 9 from its top, which centres a 26-high button in 44 ((44 − 26) / 2 = 9).
    closeButton->setGeometry(Scaled(12), Scaled(9), Scaled(100), Scaled(26));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, &window, &QDialog::accept);
    Dialogs.RunModal(window);
}
