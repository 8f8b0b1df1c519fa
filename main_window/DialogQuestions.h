/*
 * Adapts the card's question interface to the window's dialogs. Each question goes to the matching
 * dialog, with the stored widget as the message box's parent.
 */
#pragma once

// The card's save questions, asked with the window's message boxes.

#include "card/CardQuestions.h"
#include "ui_support/UserDialogs.h"

class TDialogQuestions : public TCardQuestions
{
public:
    TDialogQuestions(TUserDialogs& dialogs, QWidget* parent) : Dialogs(dialogs), Parent(parent) {}
    bool Confirm(const QString& question) override { return Dialogs.Question(Parent, question); }
    bool SaveDespiteErrors(const QString& question) override { return Dialogs.SaveDespiteErrors(Parent, question); }

private:
    TUserDialogs& Dialogs;
    QWidget* Parent;
};
