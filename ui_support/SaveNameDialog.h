#pragma once

// The file-save dialog behind TSystemDialogs::SaveFileName: Qt's own file
// dialog, never the desktop's, because the name must come back exactly as
// typed. Qt's dialog reads text with double quotes as a list of names
// ("a" "b"), so `Звонок "Вальс"-2` would come back as Вальс, and a desktop's
// dialog cannot be asked what was typed; this one reads the typed text
// itself. Its columns are sized for what they show in the user's locale, so
// a date such as "14.12.2026 00:06" is not cut short.

#include "UserDialogs.h"

#include <QFileDialog>
#include <functional>

class QLineEdit;

class TSaveNameDialog : public QFileDialog
{
public:
    // confirmReplace is asked about an existing file the user chose, with
    // the dialog as the parent of its box; false keeps the dialog open.
    // Without it the caller asks.
    TSaveNameDialog(QWidget* parent, const TSaveFileRequest& request,
                    std::function<bool(QWidget*, const QString&)> confirmReplace);

    // The full name chosen: the typed text in the folder shown, with the
    // chosen type's extension when the name has no dot at all.
    const QString& ChosenFile() const { return FChosen; }
    int ChosenFilter() const;

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    void FitColumns();

    QStringList FFilters;
    QStringList FExtensions;
    std::function<bool(QWidget*, const QString&)> FConfirmReplace;
    QLineEdit* FNameEdit = nullptr;
    QString FChosen;
};
