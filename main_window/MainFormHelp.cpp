// "Справка": the user manual, the version box and the window with the
// components' licences.

#include "MainForm.h"
#include "UserManual.h"
#include "ui_support/UserDialogs.h"
#include "audio_engine/BundledAudioTools.h"

#include "Kv3Version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

void TMainForm::ShowVersion()
{
    // The program's own file date stands for its build date.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString date = program.exists() ? program.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                          : QStringLiteral("не определена");
    // The bundled ffmpeg is Debian's build, configured with --enable-gpl, so
    // the line names the licence that build is really under.
    Dialogs.Information(this, QStringLiteral("Редактор файлов расписания, настроек и музыки KV3.\r\nВерсия: ")
                                  + QLatin1String(Kv3Version)
                                  + QStringLiteral("\r\nДата компиляции: ")
                                  + date + QStringLiteral("\r\n") + QStringLiteral("Форматы: DAY0.BIN...DAY7.BIN, STNG.BIN, MUSIC.TXT.")
                                  + QStringLiteral("\r\n")
                                  + QStringLiteral("Обработка звука: FFmpeg (GPLv2+), встроенный в программу.")
                                  + QStringLiteral("\r\n")
                                  + QStringLiteral("Лицензии и исходный код: Справка / Компоненты и лицензии."));
}

void TMainForm::ShowLicences()
{
    QDialog window(this);
    window.setObjectName(QStringLiteral("LicencesWindow"));
    window.setWindowTitle(QStringLiteral("Компоненты и лицензии"));
    window.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    window.resize(Scaled(760), Scaled(580));
    window.setMinimumSize(Scaled(360), Scaled(240));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The texts keep the CR LF line ends of the resources; the text box
    // breaks lines at LF alone and would show each CR as a stray glyph.
    text->setPlainText(AudioToolsLicenseText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    column->addWidget(text, 1);

    auto* bottom = new QWidget(&window);
    bottom->setFixedHeight(Scaled(44));
    column->addWidget(bottom);
    auto* closeButton = new QPushButton(QStringLiteral("Закрыть"), bottom);
    closeButton->setGeometry(Scaled(12), Scaled(9), Scaled(100), Scaled(26));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, &window, &QDialog::accept);
    Dialogs.RunModal(window);
}

void TMainForm::ShowManual()
{
    OpenManual(UserManual::ContentsPage);
}

void TMainForm::OpenManual(const QString& chapter)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString folder = UserManual::Folder(programFolder);
    if (folder.isEmpty()) {
        Dialogs.Warning(this, QStringLiteral("Руководство пользователя не найдено. Программа искала его здесь:\r\n")
                                  + UserManual::ContentsCandidates(programFolder).join(QStringLiteral("\r\n")));
        return;
    }
    const QString file = QDir(folder).filePath(chapter);
    if (!Dialogs.OpenInBrowser(QUrl::fromLocalFile(file)))
        Dialogs.Warning(this, QStringLiteral("Не удалось открыть руководство пользователя: браузер не настроен. "
                                             "Откройте этот файл в браузере сами:\r\n")
                                  + file);
}
