#include "UserDialogs.h"

#include "ApplicationTitle.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The messages carry CR LF line breaks; a Qt label wants LF alone.
QString BoxText(const QString& text)
{
    QString shown = text;
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

void TSystemDialogs::Warning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, ApplicationTitle, BoxText(text), QMessageBox::Ok);
}

bool TSystemDialogs::Question(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, ApplicationTitle, BoxText(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

void TSystemDialogs::ErrorBox(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, ApplicationTitle, BoxText(text), QMessageBox::Ok);
}

void TSystemDialogs::Information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, ApplicationTitle, BoxText(text), QMessageBox::Ok);
}

QString TSystemDialogs::ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, caption, startFolder, QFileDialog::ShowDirsOnly);
}

int TSystemDialogs::RunModal(QDialog& dialog)
{
    return dialog.exec();
}
