#pragma once

// The questions a save of the card asks before it writes: whether to write
// into another folder than the card came from, whether to overwrite files
// that changed on the card since they were loaded, and whether to save a
// card with errors. The window answers
// with its message boxes; tests answer from a script.

#include <QString>

class TCardQuestions
{
public:
    virtual ~TCardQuestions() = default;
    // A question with Yes and No; true only for Yes.
    virtual bool Confirm(const QString& question) = 0;
    // Whether to save a card the check found errors in, listed in question:
    // "Сохранить всё равно" (true) or "Отмена".
    virtual bool SaveDespiteErrors(const QString& question) { return Confirm(question); }
};
