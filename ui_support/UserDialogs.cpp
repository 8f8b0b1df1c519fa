/*
 * Implements the dialog interface with Qt's message boxes, file dialogs and desktop services.
 * Every box takes the program title as its caption and gets its text through BoxText. The yes/no
 * and save questions map the pressed button to a bool or a TSaveChoice, and any other result
 * counts as the cautious answer. Saving goes through TSaveNameDialog, whose replace check calls
 * the virtual Question, so a subclass that overrides Question answers that check as well.
 */
#include "UserDialogs.h"

#include "ApplicationTitle.h"
#include "SaveNameDialog.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <functional>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The messages carry CR LF line breaks; a Qt label wants LF alone.
QString BoxText(const QString& text)
{
    // The copy is needed because replace changes the string in place and text is const.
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
    // No is the default button, so Enter alone answers no.
    return QMessageBox::question(parent, ApplicationTitle, BoxText(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

TSaveChoice TSystemDialogs::AskToSave(QWidget* parent, const QString& text)
{
    // Qt's standard buttons keep the desktop's order and roles (Escape is
    // "Отмена"); only their captions are ours.
    QMessageBox box(QMessageBox::Warning, ApplicationTitle, BoxText(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить всё"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Enter picks "Сохранить всё".
    box.setDefaultButton(QMessageBox::Save);
    // Escape or closing the box yields Cancel, which falls to the default branch along with any
    // unexpected code.
    switch (box.exec()) {
    case QMessageBox::Save:
        return TSaveChoice::SaveAll;
    case QMessageBox::Discard:
        return TSaveChoice::DontSave;
    default:
        return TSaveChoice::Cancel;
    }
}

bool TSystemDialogs::SaveDespiteErrors(QWidget* parent, const QString& text)
{
    // Saving a card the controller will play wrongly is never the default.
    QMessageBox box(QMessageBox::Warning, ApplicationTitle, BoxText(text), QMessageBox::Save | QMessageBox::Cancel,
                    parent);
    box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить всё равно"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    // With Cancel as the default, Enter, Escape and closing the box all return false; only a click
    // on Save returns true.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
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
    // exec blocks in a nested event loop until the dialog closes and returns its result code.
    return dialog.exec();
}

QString TSystemDialogs::OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& folder)
{
    // Qt's open dialog accepts only existing files in existing folders.
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QStringList TSystemDialogs::OpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                          const QString& folder)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

TSaveFileChoice TSystemDialogs::SaveFileName(QWidget* parent, const TSaveFileRequest& request)
{
    std::function<bool(QWidget*, const QString&)> confirmReplace;
    // Without ConfirmReplace the function stays empty, and the dialog then takes an existing name
    // without asking.
    if (request.ConfirmReplace)
        confirmReplace = [this](QWidget* shown, const QString& fileName) {
            return Question(shown, ReplaceQuestion(fileName));
        };
    TSaveNameDialog dialog(parent, request, confirmReplace);
    // A dialog accepted without a chosen name counts as a cancel: an empty TSaveFileChoice.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty())
        return {};
    // ChosenFilter falls back to 0 when the selected filter is not in the request's list.
    return {dialog.ChosenFile(), dialog.ChosenFilter()};
}

QString ReplaceQuestion(const QString& fileName)
{
    // The message uses CR LF like the other messages, and BoxText turns it into LF when shown. For
    // "/home/u/a.kv3" the box reads three lines: the notice, the path, the question.
    return QStringLiteral("Файл уже существует:\r\n%1\r\nЗаменить его?").arg(fileName);
}

bool TSystemDialogs::OpenInBrowser(const QUrl& document)
{
    return QDesktopServices::openUrl(document);
}
