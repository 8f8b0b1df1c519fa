// "Файл" ▸ "Резервные копии...": choosing a backup of the card and writing
// it back. Making and keeping the backups is the card's business.

#include "BackupsDialog.h"
#include "MainForm.h"

#include "card/CardBackups.h"
#include "ui_support/UserDialogs.h"

void TMainForm::ShowBackups()
{
    FCard.RequireLoaded();
    const QString root = FCard.RootDir();
    TBackupsDialog dialog(this, Backups.List(root), root, [this](int n) { return Scaled(n); });
    if (Dialogs.RunModal(dialog) != QDialog::Accepted)
        return;
    const TCardBackup backup = dialog.ChosenBackup();
    const QString made = backup.Made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // A backup made before a loudness change holds the music files it
    // changed.
    const QStringList music = TCardBackups::MusicFilesIn(backup.Folder);
    const QString musicFiles = music.isEmpty() ? QString()
                                               : QStringLiteral(" и музыкальные файлы KV_MUSIC (%1)")
                                                     .arg(music.join(QStringLiteral(", ")));
    if (!Dialogs.Question(this, QStringLiteral("Восстановить карту из резервной копии от %1?\r\n\r\n"
                                               "Файлы расписания, настроек и списка музыки%3 в папке %2 будут "
                                               "заменены файлами копии; до этого они сохраняются в новой "
                                               "резервной копии.")
                                    .arg(made, root, musicFiles)))
        return;
    // The card is loaded again afterwards: unsaved changes go unless saved.
    if (!ConfirmDiscard())
        return;
    try {
        if (!FCard.RestoreBackup(backup.Folder)) {
            SetStatus(QStringLiteral("Восстановление отменено: ничего не записано"));
            return;
        }
    } catch (const Exception& error) {
        ShowFailedWrite(QStringLiteral("Не восстановлено: "), error);
        throw;
    }
    LoadCard(FCard.RootDir(), {});
    SetStatus(QStringLiteral("Восстановлено из резервной копии от %1: %2").arg(made, FCard.RootDir()));
}
