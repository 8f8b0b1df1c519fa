#pragma once

// Every message box, question and file dialog of the main window goes through
// this one interface, so tests can answer them from a script instead of
// waiting on a modal loop.

#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

// A file-save dialog: the filters in order, each with the extension (no dot)
// that becomes the default while that filter is selected.
struct TSaveFileRequest
{
    QString Title;
    QStringList Filters;
    QStringList Extensions;
    QString Folder;
    QString FileName;
    // The dialog asks before an existing file is chosen; a caller that
    // changes the name afterwards (completes it, offers another) asks about
    // the file it will write itself, once.
    bool ConfirmReplace = true;
};

// The question before an existing file is replaced by a save.
QString ReplaceQuestion(const QString& fileName);

// The answers before unsaved changes would be dropped: save them first,
// drop them, or stay where one was.
enum class TSaveChoice { SaveAll, DontSave, Cancel };

// What the user chose in a file-save dialog; an empty FileName means cancel.
struct TSaveFileChoice
{
    QString FileName;
    int FilterIndex = 0;
};

class TUserDialogs
{
public:
    virtual ~TUserDialogs() = default;

    // Refusals the user can fix: a warning box with OK.
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    // A confirmation box with Yes and No; true only for Yes.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // The question before unsaved changes are dropped, with "Сохранить всё",
    // "Не сохранять" and "Отмена"; closing the box is "Отмена".
    virtual TSaveChoice AskToSave(QWidget* parent, const QString& text) = 0;
    // The question before a card with errors is saved, with "Сохранить всё
    // равно" and "Отмена"; closing the box is "Отмена". True only for the
    // first.
    virtual bool SaveDespiteErrors(QWidget* parent, const QString& text) = 0;
    // The message of a command that failed.
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;
    // An information box with OK.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // The folder chooser; an empty result means the user cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder) = 0;
    // Runs a dialog of our own modally and returns its result code.
    virtual int RunModal(QDialog& dialog) = 0;
    // A file-open dialog for an existing file; empty when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& folder) = 0;
    // The same with several files chosen at once, in the dialog's order;
    // none when cancelled.
    virtual QStringList OpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& folder) = 0;
    // A file-save dialog; the name comes back exactly as typed (quotes
    // included), with the chosen type's extension when it has no dot.
    virtual TSaveFileChoice SaveFileName(QWidget* parent, const TSaveFileRequest& request) = 0;
    // Shows a document (the user manual) in the desktop's browser; false
    // when no program took it, so the caller can say where the file is.
    virtual bool OpenInBrowser(const QUrl& document) = 0;

    // RunCommand calls these around every command it runs, nested ones
    // too, so that a window can tell what a command reported itself from
    // what an earlier command left on the screen.
    virtual void CommandStarting() {}
    virtual void CommandEnded() {}
};

// The real boxes and dialogs of the desktop.
class TSystemDialogs : public TUserDialogs
{
public:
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
};
