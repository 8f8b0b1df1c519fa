#pragma once

// The window's status line, and the dialogs every command of the window goes
// through. A command that ends in a box without having reported a status of
// its own clears what an earlier command left on the line, so the line never
// describes something other than what the user just did.

#include "ui_support/UserDialogs.h"

class QLabel;

class TStatusLine : public TUserDialogs
{
public:
    explicit TStatusLine(TUserDialogs& dialogs);

    // The label the text is shown in; the window creates it with its status bar.
    void Attach(QLabel* label);
    void SetText(const QString& text);
    QString Text() const;
    // What the command running reported so far, or nothing: a command made
    // of two steps (a save, then a load) tells both.
    QString CommandReport() const;

    void Warning(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    TSaveChoice AskToSave(QWidget* parent, const QString& text) override;
    bool SaveDespiteErrors(QWidget* parent, const QString& text) override;
    void ErrorBox(QWidget* parent, const QString& text) override;
    void Information(QWidget* parent, const QString& text) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder) override;
    int RunModal(QDialog& dialog) override;
    QString OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                         const QString& folder) override;
    QStringList OpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                              const QString& folder) override;
    TSaveFileChoice SaveFileName(QWidget* parent, const TSaveFileRequest& request) override;
    bool OpenInBrowser(const QUrl& document) override;
    void CommandStarting() override;
    void CommandEnded() override;

private:
    void ForgetUnreportedStatus();

    TUserDialogs& Dialogs;
    QLabel* Label = nullptr;
    // Commands run inside commands (a list changed by a load); the outermost
    // one is what the user did.
    int CommandDepth = 0;
    bool ReportedByCommand = false;
};
