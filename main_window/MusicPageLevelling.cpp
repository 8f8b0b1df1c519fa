// "Выровнять громкость…" on the music page: the selected files of KV_MUSIC
// brought to the target, after one question that lists each file's change.
// The card backs the originals up and replaces each file; the page only
// collects the selection and shows what became of it.
#include "MusicPage.h"

#include "LoudnessLevelDialog.h"

#include "audio_editor/LoudnessTargetSetting.h"
#include "card/Kv3Card.h"
#include "ui_support/UserDialogs.h"

#include <QFileInfo>
#include <QSet>
#include <QTableWidget>
#include <algorithm>

QStringList TMusicPage::SelectedMusicFiles() const
{
    QSet<int> rows;
    for (const QTableWidgetItem* item : MusicGrid->selectedItems())
        rows.insert(item->row() + 1);
    // The rows name the files as the loudness column found them in the
    // card's music folder, in the grid's order.
    QStringList files;
    for (auto file = LoudnessRows.cbegin(); file != LoudnessRows.cend(); ++file)
        for (int row : file.value())
            if (rows.contains(row) && !files.contains(file.key()))
                files << file.key();
    std::sort(files.begin(), files.end(),
              [this](const QString& a, const QString& b) { return LoudnessRows.value(a) < LoudnessRows.value(b); });
    return files;
}

void TMusicPage::LevelLoudness()
{
    EnsureControls();
    Card.RequireLoaded();
    const QStringList files = SelectedMusicFiles();
    if (files.isEmpty()) {
        Dialogs.Warning(this, QStringLiteral("Выберите в списке музыки файлы KV_MUSIC, громкость которых нужно выровнять"));
        return;
    }
    const TLoudnessTarget target = LoudnessTargetSetting();
    QStringList changes;
    QStringList names;
    for (const QString& file : files) {
        const auto known = LoudnessResults.constFind(file);
        const QString change = known == LoudnessResults.cend() ? QStringLiteral("громкость ещё измеряется")
                               : known->Measured ? GainText(target.Integrated - known->Loudness.Integrated)
                                                 : QStringLiteral("громкость не измерена");
        names << QFileInfo(file).fileName();
        changes << names.constLast() + QStringLiteral(": ") + change;
    }
    if (!Dialogs.Question(this, QStringLiteral("Выровнять громкость до %1?\r\n\r\n• %2\r\n\r\n"
                                               "Файлы будут заменены на карте. До этого они сохраняются в "
                                               "резервной копии карты («Файл» ▸ «Резервные копии...»).")
                                    .arg(LoudnessText(target.Integrated), changes.join(QStringLiteral("\r\n• ")))))
        return;
    if (!Card.ConfirmWritingHere())
        return;
    Card.BackUpMusicFiles(names);
    TLoudnessLevelDialog progress(this, files, target, [this](const QString& file, const QString& rendered) {
        return Card.ReplaceMusicFile(QFileInfo(file).fileName(), rendered);
    });
    const bool finished = Dialogs.RunModal(progress) == QDialog::Accepted;
    // What was replaced is measured anew.
    for (const QString& file : progress.Levelled())
        LoudnessResults.remove(file);
    ShowLoudness();
    const QString warning = CombinedWarning(progress.Outcomes());
    if (!warning.isEmpty())
        Dialogs.Warning(this, warning);
    SetStatus(QStringLiteral("Громкость выровнена: %1 из %2").arg(progress.Levelled().size()).arg(files.size())
              + (finished ? QString() : QStringLiteral(" (остановлено, остальные файлы не изменены)")));
    if (!progress.Failures().isEmpty())
        throw Exception(QStringLiteral("Громкость не выровнена, файлы остались прежними:\r\n")
                        + progress.Failures().join(QStringLiteral("\r\n")));
}
