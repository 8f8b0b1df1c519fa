/*
 * Passes every dialog call through to the wrapped TUserDialogs and keeps the status label in step
 * with commands. CommandStarting and CommandEnded count nesting. SetText records whether its text
 * was set inside a command. Warning and ErrorBox clear a text that no command of the current run
 * set before they pass the box on. Before Attach, SetText only records the flag and Text returns
 * an empty string.
 */
#include "StatusLine.h"

#include <QLabel>

TStatusLine::TStatusLine(TUserDialogs& dialogs) : Dialogs(dialogs)
{
}

void TStatusLine::Attach(QLabel* label)
{
    Label = label;
}

void TStatusLine::SetText(const QString& text)
{
    // Outside any command the flag is false, so a text set then is cleared by a later warning or
    // error box.
    ReportedByCommand = CommandDepth > 0;
    if (Label)
        Label->setText(text);
}

QString TStatusLine::Text() const
{
    return Label ? Label->text() : QString();
}

QString TStatusLine::CommandReport() const
{
    // Empty when no command runs or when the running one has set no text yet.
    return CommandDepth > 0 && ReportedByCommand ? Text() : QString();
}

void TStatusLine::ForgetUnreportedStatus()
{
    // Called only before Warning and ErrorBox. Questions, information and file dialogs leave the
    // line unchanged.
    if (!ReportedByCommand && Label)
        Label->clear();
}

void TStatusLine::Warning(QWidget* parent, const QString& text)
{
    ForgetUnreportedStatus();
    Dialogs.Warning(parent, text);
}

bool TStatusLine::Question(QWidget* parent, const QString& text)
{
    return Dialogs.Question(parent, text);
}

TSaveChoice TStatusLine::AskToSave(QWidget* parent, const QString& text)
{
    return Dialogs.AskToSave(parent, text);
}

bool TStatusLine::SaveDespiteErrors(QWidget* parent, const QString& text)
{
    return Dialogs.SaveDespiteErrors(parent, text);
}

void TStatusLine::ErrorBox(QWidget* parent, const QString& text)
{
    ForgetUnreportedStatus();
    Dialogs.ErrorBox(parent, text);
}

void TStatusLine::Information(QWidget* parent, const QString& text)
{
    Dialogs.Information(parent, text);
}

QString TStatusLine::ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder)
{
    return Dialogs.ChooseFolder(parent, caption, startFolder);
}

int TStatusLine::RunModal(QDialog& dialog)
{
    return Dialogs.RunModal(dialog);
}

bool TStatusLine::OpenInBrowser(const QUrl& document)
{
    return Dialogs.OpenInBrowser(document);
}

QString TStatusLine::OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& folder)
{
    return Dialogs.OpenFileName(parent, title, filter, folder);
}

QStringList TStatusLine::OpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                       const QString& folder)
{
    return Dialogs.OpenFileNames(parent, title, filter, folder);
}

TSaveFileChoice TStatusLine::SaveFileName(QWidget* parent, const TSaveFileRequest& request)
{
    return Dialogs.SaveFileName(parent, request);
}

void TStatusLine::CommandStarting()
{
    // Only the outermost start resets the flag. Going from depth 0 to 1 resets it, while 1 to 2
    // keeps a report the outer command already made.
    if (CommandDepth++ == 0)
        ReportedByCommand = false;
    Dialogs.CommandStarting();
}

void TStatusLine::CommandEnded()
{
    --CommandDepth;
    Dialogs.CommandEnded();
}
