#pragma once

// The message boxes and dialogs of any window of the program, answered by a
// test instead of a user.

#include "ui_support/UserDialogs.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>

// Answers questions from a queue (No when it runs dry) and records every
// text shown, so a test can check both what was asked and what followed.
class TScriptedDialogs : public TUserDialogs
{
public:
    QStringList Warnings;
    QStringList Errors;
    QStringList Questions;
    QStringList Informations;
    std::deque<bool> Answers;
    // The questions before unsaved changes are dropped, and their answers
    // ("Отмена" when it runs dry).
    QStringList SaveQuestions;
    std::deque<TSaveChoice> SaveAnswers;
    // The questions before a card with errors is saved, and their answers:
    // "Сохранить всё равно" when it runs dry, so that a test of something
    // else saves its card as it did before the check.
    QStringList ErrorSaveQuestions;
    std::deque<bool> ErrorSaveAnswers;
    QString FolderChoice;
    QString FolderCaption;
    QString FolderStart;
    // Drives a modal dialog of ours; by default it is cancelled.
    std::function<int(QDialog&)> OnModal;
    // The file dialogs' answers (empty: cancelled) and what they were asked.
    QString OpenChoice;
    QStringList OpenChoices;
    QString OpenTitle;
    QString OpenFilter;
    QString OpenFolder;
    TSaveFileChoice SaveChoice;
    TSaveFileRequest SaveRequest;
    // The documents handed to the browser, and whether a browser takes them.
    QList<QUrl> BrowsedDocuments;
    bool BrowserOpens = true;

    void Warning(QWidget*, const QString& text) override { Warnings << text; }
    bool Question(QWidget*, const QString& text) override
    {
        Questions << text;
        if (Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    TSaveChoice AskToSave(QWidget*, const QString& text) override
    {
        SaveQuestions << text;
        if (SaveAnswers.empty())
            return TSaveChoice::Cancel;
        const TSaveChoice answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    bool SaveDespiteErrors(QWidget*, const QString& text) override
    {
        ErrorSaveQuestions << text;
        if (ErrorSaveAnswers.empty())
            return true;
        const bool answer = ErrorSaveAnswers.front();
        ErrorSaveAnswers.pop_front();
        return answer;
    }
    void ErrorBox(QWidget*, const QString& text) override { Errors << text; }
    void Information(QWidget*, const QString& text) override { Informations << text; }
    QString ChooseFolder(QWidget*, const QString& caption, const QString& start) override
    {
        FolderCaption = caption;
        FolderStart = start;
        return FolderChoice;
    }
    int RunModal(QDialog& dialog) override
    {
        if (!OnModal)
            return QDialog::Rejected;
        dialog.show();
        return OnModal(dialog);
    }
    QString OpenFileName(QWidget*, const QString& title, const QString& filter, const QString& folder) override
    {
        OpenTitle = title;
        OpenFilter = filter;
        OpenFolder = folder;
        return OpenChoice;
    }
    QStringList OpenFileNames(QWidget*, const QString& title, const QString& filter, const QString& folder) override
    {
        OpenTitle = title;
        OpenFilter = filter;
        OpenFolder = folder;
        return OpenChoices;
    }
    TSaveFileChoice SaveFileName(QWidget*, const TSaveFileRequest& request) override
    {
        SaveRequest = request;
        return SaveChoice;
    }
    bool OpenInBrowser(const QUrl& document) override
    {
        BrowsedDocuments << document;
        return BrowserOpens;
    }
};
