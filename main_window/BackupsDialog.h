#pragma once

// "Резервные копии": the backups of the loaded card, the newest first, each
// with its date, its time and what differs from the card now (the card
// library's comparison, from the backup to the card); the selected one's
// differences line by line below. "Восстановить" closes the dialog with the
// selected backup chosen; the window asks and restores.

#include "card/CardBackups.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TBackupsDialog : public QDialog
{
    Q_OBJECT

public:
    // cardRoot is the card the backups are compared with; scaled converts
    // 96-DPI lengths.
    TBackupsDialog(QWidget* parent, const QList<TCardBackup>& backups, const QString& cardRoot,
                   const std::function<int(int)>& scaled);

    // The backup selected when the dialog was accepted.
    const TCardBackup& ChosenBackup() const;

    QTableWidget* BackupList = nullptr;
    QPlainTextEdit* Details = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    void ShowSelected();

    QList<TCardBackup> Backups;
    // The differences of each backup, line by line, or why they are unknown.
    QStringList DetailTexts;
};
