// What the buttons and fields of the audio editor do, the enabling rules,
// and the 50 ms poll cycle that drives the document's load, preview and
// save and follows the playback.

#include "AudioEditor.h"

#include "AudioMusicPicker.h"
#include "AudioWaveView.h"
#include "ElidedLabel.h"

#include "audio_engine/AudioError.h"
#include "audio_engine/AudioTimeText.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/FileDrop.h"
#include "ui_support/FlagScope.h"
#include "ui_support/MulDiv.h"
#include "ui_support/UserDialogs.h"
#include "device_files/MusicName.h"
#include "card/CardLayout.h"
#include "card/MusicFiles.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>

namespace {

const QStringList SaveFilters = {QStringLiteral("MP3, 192 кбит/с (*.mp3)"), QStringLiteral("WAV, PCM 16 бит (*.wav)")};
const QStringList SaveExtensions = {QStringLiteral("mp3"), QStringLiteral("wav")};
const QString NotSavedText = QStringLiteral("Фрагмент не сохранён");

// The status of a running load, with the share decoded when the file's
// length is known: "Загрузка звуковой дорожки... 42 %".
QString LoadingText(int percent)
{
    const QString text = QStringLiteral("Загрузка звуковой дорожки...");
    return percent < 0 ? text : text + QStringLiteral(" %1 %").arg(percent);
}

// A fade field's text as whole seconds 0..3600.
bool ParseFade(const QString& text, int& seconds)
{
    bool ok = false;
    seconds = text.trimmed().toInt(&ok, 10);
    return ok && seconds >= 0 && seconds <= 3600;
}

// The default extension of the save dialog for the chosen file type.
QString SaveTypeExtension(int filterIndex)
{
    return SaveExtensions.value(filterIndex == 1 ? 1 : 0);
}

// The name the user meant: dots at the end of the name mean nothing (FAT
// drops them too), and a name without an extension gets the chosen type's:
// "song." and "song" are song.mp3, "song.mp3." is song.mp3.
QString CompleteSaveName(const QString& chosen, const QString& extension)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        name = info.fileName();
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + extension;
    return JoinPath(info.path(), name);
}

} // namespace

int TAudioEditor::FadeInSeconds() const
{
    return FFadeIn->value();
}

int TAudioEditor::FadeOutSeconds() const
{
    return FFadeOut->value();
}

void TAudioEditor::ReadFields(int64_t& startMs, int64_t& endMs) const
{
    if (!TryParseAudioTime(FStartEdit->text(), startMs) || !TryParseAudioTime(FEndEdit->text(), endMs))
        throw EAudioError(QStringLiteral("Время: ЧЧ:ММ:СС.мс, минуты и секунды от 00 до 59"));
    int fadeIn = 0;
    int fadeOut = 0;
    if (!ParseFade(FFadeIn->cleanText(), fadeIn) || !ParseFade(FFadeOut->cleanText(), fadeOut))
        throw EAudioError(QStringLiteral("Нарастание и затухание: от 0 до 3600 секунд"));
    FDoc->ValidateRange(startMs, endMs, fadeIn * 1000, fadeOut * 1000);
}

void TAudioEditor::CheckFields()
{
    int64_t startMs = 0;
    int64_t endMs = 0;
    QPalette colours = FStartEdit->palette();
    try {
        ReadFields(startMs, endMs);
        FStart = startMs;
        FEnd = endMs;
        colours.setColor(QPalette::Base, palette().color(QPalette::Base));
        ShowStatus(QString());
        FFieldsFaulty = false;
    } catch (const EAudioError& error) {
        // Both time edits turn light red, whichever field is wrong.
        colours.setColor(QPalette::Base, QColor(255, 232, 232));
        ShowStatus(error.Message());
        FFieldsFaulty = true;
    }
    FStartEdit->setPalette(colours);
    FEndEdit->setPalette(colours);
}

void TAudioEditor::FieldsChange()
{
    if (FUpdating)
        return;
    CheckFields();
    if (FPlaying) {
        // An evened preview was measured as it was: a changed fragment is
        // heard evened only after it is measured again.
        if (FEnd > FStart && !FEvenedPreview)
            UpdatePlaybackRange();
        else
            StopButtonClick();
    }
    InvalidateScene();
    UpdateControls();
}

void TAudioEditor::FieldEnter(QWidget* field)
{
    FScroll->ensureWidgetVisible(field->parentWidget(), 0, 0);
}

void TAudioEditor::SelectRange(int64_t startMs, int64_t endMs)
{
    EnsureControls();
    const int64_t duration = FDoc->DurationMs();
    FStart = std::clamp<int64_t>(startMs, 0, duration);
    FEnd = std::clamp<int64_t>(endMs, FStart, duration);
    {
        TFlagScope updating(FUpdating);
        FStartEdit->setText(FormatAudioTime(FStart));
        FEndEdit->setText(FormatAudioTime(FEnd));
    }
    FieldsChange();
}

void TAudioEditor::UpdateControls()
{
    const bool hasTrack = FDoc->DurationMs() > 0;
    const bool busy = FDoc->Operation() != aoNone;
    if (busy || !hasTrack)
        EndDrag();
    bool valid = hasTrack && !busy;
    if (valid) {
        try {
            int64_t startMs = 0;
            int64_t endMs = 0;
            ReadFields(startMs, endMs);
        } catch (const EAudioError&) {
            valid = false;
        }
    }
    FButtons[0]->setEnabled(!busy);
    FChooseButton->setEnabled(!busy);
    FLoopButton->setEnabled(!busy || FDoc->Operation() == aoPreview);
    FButtons[1]->setEnabled(valid);
    FButtons[4]->setEnabled(valid);
    FButtons[2]->setEnabled(FPlaying);
    FButtons[3]->setEnabled(hasTrack && !busy);
    FButtons[5]->setEnabled(busy);
    for (QWidget* field : FFields)
        field->setEnabled(hasTrack && !busy);
    FEvenLoudness->setEnabled(hasTrack && !busy);
    FWave->setEnabled(hasTrack && !busy);
    FLengthLabel->SetTextAndHint(hasTrack ? QStringLiteral("Дорожка: ") + FormatAudioTime(FDoc->DurationMs())
                                                + QStringLiteral("    Фрагмент: ") + FormatAudioTime(FEnd - FStart)
                                          : QString());
    // The poll timer runs only while something is busy or playing.
    if (busy || FPlaying) {
        if (!FTimer->isActive())
            FTimer->start();
    } else {
        FTimer->stop();
    }
    UpdateViewControls();
}

void TAudioEditor::OpenFile(const QString& fileName)
{
    EnsureControls();
    EndDrag();
    StopPlayback();
    FDoc->OpenFile(fileName);
    FWheelZoom = false;
    FLastError.clear();
    ShowStatus(LoadingText(FDoc->LoadProgress()));
    UpdateControls();
}

void TAudioEditor::OpenButtonClick()
{
    emit BeforeOpen();
    const QString fileName = FDialogs.OpenFileName(this, QStringLiteral("Открыть аудиофайл"),
                                                   QStringLiteral("Аудиофайлы (*.mp3 *.wav)"), FMusicFolder);
    if (!fileName.isEmpty())
        OpenFile(fileName);
}

void TAudioEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!FileDrop::SingleFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TAudioEditor::dropEvent(QDropEvent* event)
{
    const QString fileName = FileDrop::SingleFile(event->mimeData());
    if (fileName.isEmpty())
        return;
    event->acceptProposedAction();
    RunCommand(FDialogs, this, [this, &fileName] {
        emit BeforeOpen();
        OpenFile(fileName);
    });
}

void TAudioEditor::ChooseButtonClick()
{
    if (FDoc->Operation() != aoNone)
        return;
    emit BeforeOpen();
    const QString folder = FMusicFolder.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/KV_MUSIC")
                               : FMusicFolder;
    TAudioMusicPicker picker(this);
    // Shown at the panel's density, and never larger than the work area.
    picker.setFont(font());
    if (FPPI != 96)
        picker.resize(MulDiv(picker.width(), FPPI, 96), MulDiv(picker.height(), FPPI, 96));
    if (const QScreen* display = screen()) {
        const QRect area = display->availableGeometry();
        picker.resize(std::min(picker.width(), area.width()), std::min(picker.height(), area.height()));
    }
    picker.LoadFiles(folder, FDoc->SourceFile());
    if (FDialogs.RunModal(picker) != QDialog::Accepted)
        return;
    try {
        OpenFile(picker.SelectedFileName());
    } catch (const EAudioError& error) {
        FLastError = error.Message();
        ShowStatus(error.Message());
        UpdateControls();
    }
}

void TAudioEditor::PlayButtonClick()
{
    int64_t startMs = 0;
    int64_t endMs = 0;
    ReadFields(startMs, endMs);
    StopPlayback();
    ApplyLoudnessTarget();
    FDoc->Preview(startMs, endMs, FadeInSeconds() * 1000, FadeOutSeconds() * 1000);
    FLastError.clear();
    ShowStatus(QStringLiteral("Подготовка фрагмента..."));
    UpdateControls();
}

void TAudioEditor::StartPlayback()
{
    emit BeforePlay();
    try {
        // The decoded track plays over the selection with the fades; the
        // rendered preview only proved that the fragment renders. Evened
        // out, the rendered preview itself is what is heard.
        if (FEvenLoudness->isChecked()) {
            PlayEvenedPreview();
        } else {
            FPlayback->Play(FDoc->PCMFile(), FStart, FEnd, FadeInSeconds() * 1000, FadeOutSeconds() * 1000,
                            FLoopButton->isChecked());
            FEvenedPreview = false;
            FPlayOrigin = FStart;
        }
        FPlayPosition = 0;
        FPlaying = true;
        InvalidatePlayLine(PlayX(0));
        ShowStatus(QStringLiteral("Прослушивание фрагмента"));
    } catch (...) {
        StopPlayback();
        throw;
    }
}

void TAudioEditor::StopPlayback()
{
    const bool wasPlaying = FPlaying;
    const bool wasPreparing = FDoc->Operation() == aoPreview;
    const int oldX = FPlaying ? PlayX(FPlayPosition) : -1;
    if (wasPreparing)
        FDoc->Cancel();
    FPlayback->Stop();
    FPlaying = false;
    FPlayPosition = 0;
    if (FButtons[2])
        FButtons[2]->setEnabled(false);
    InvalidatePlayLine(oldX);
    // Stopped from outside (the music preview) or by a command that then
    // fails, the panel must not go on saying "Прослушивание фрагмента" or
    // "Подготовка фрагмента...", nor keep polling: it is ready again, with
    // the field check's word in the status line. A command that goes on
    // shows its own status after this.
    if ((wasPlaying || wasPreparing) && FTimer) {
        CheckFields();
        UpdateControls();
    }
}

void TAudioEditor::StopButtonClick()
{
    StopPlayback();
    ShowStatus(QStringLiteral("Воспроизведение остановлено"));
    UpdateControls();
}

void TAudioEditor::LoopButtonClick()
{
    if (FPlaying)
        UpdatePlaybackRange();
}

void TAudioEditor::UpdatePlaybackRange()
{
    try {
        if (FEvenedPreview)
            FPlayback->UpdateRange(0, EvenedPreviewMs(), 0, 0, FLoopButton->isChecked());
        else
            FPlayback->UpdateRange(FStart, FEnd, FadeInSeconds() * 1000, FadeOutSeconds() * 1000,
                                   FLoopButton->isChecked());
        if (FPlayback->Playing())
            SetPlayPosition(FPlayback->PositionMs() - FPlayOrigin);
        else
            StopButtonClick();
    } catch (const Exception& error) {
        StopPlayback();
        FLastError = error.Message();
        ShowStatus(error.Message());
        UpdateControls();
    }
}

void TAudioEditor::SelectAllClick()
{
    if (FDoc->Operation() != aoNone)
        return;
    EndDrag();
    SelectRange(0, FDoc->DurationMs());
}

void TAudioEditor::SaveButtonClick()
{
    TSaveFileRequest request;
    request.Title = QStringLiteral("Сохранить фрагмент");
    request.Filters = SaveFilters;
    request.Extensions = SaveExtensions;
    request.Folder = FMusicFolder;
    request.FileName = QFileInfo(FDoc->SourceFile()).completeBaseName() + QStringLiteral("_fragment");
    // The name may still be completed or replaced by a storable one below:
    // the question before a file is replaced is asked here, once, about the
    // file that will be written.
    request.ConfirmReplace = false;
    const TSaveFileChoice choice = FDialogs.SaveFileName(this, request);
    // A save that does not happen says so: the status line must not go on
    // telling of an earlier one.
    if (choice.FileName.isEmpty()) {
        ShowStatus(NotSavedText);
        return;
    }
    QString fileName = CompleteSaveName(choice.FileName, SaveTypeExtension(choice.FilterIndex));
    // A fragment in the music folder joins the card's list: its name must be
    // one the list can hold, and the nearest such name is offered before
    // anything is rendered.
    const QFileInfo chosen(fileName);
    const QString fault = Kv3Binary::MusicFileNameFault(chosen.fileName());
    if (!FMusicFolder.isEmpty() && SamePath(chosen.absolutePath(), FMusicFolder) && !fault.isEmpty()) {
        const QString storable = MusicFiles::StorableNameIn(chosen.absolutePath(), chosen.fileName());
        if (!FDialogs.Question(this, QStringLiteral("Имя файла нельзя записать в список музыки: %1\r\n%2.\r\n\r\n"
                                                    "Сохранить фрагмент как «%3»?")
                                         .arg(Kv3Binary::VisibleName(chosen.fileName()), fault, storable))) {
            ShowStatus(NotSavedText);
            return;
        }
        fileName = JoinPath(chosen.absolutePath(), storable);
    }
    // The source is refused before anything asks whether to replace it, and
    // so is a file of the card's music folder that a link leads out of the
    // card: a card is never a way to write elsewhere.
    try {
        FDoc->RefuseSource(fileName);
        RefuseOutwardMusicFile(fileName);
    } catch (const EAudioError&) {
        ShowStatus(NotSavedText);
        throw;
    }
    const bool exists = QFileInfo::exists(fileName);
    if (exists && !FDialogs.Question(this, ReplaceQuestion(fileName))) {
        ShowStatus(NotSavedText);
        return;
    }
    SaveToFile(fileName, exists);
}

void TAudioEditor::RefuseOutwardMusicFile(const QString& fileName) const
{
    if (FMusicFolder.isEmpty() || !SamePath(QFileInfo(fileName).absolutePath(), FMusicFolder))
        return;
    // The music folder lies right in the card folder.
    const QString fault = CardLayout::OutwardLinkFault(QFileInfo(FMusicFolder).path(), fileName);
    if (!fault.isEmpty())
        throw EAudioError(QFileInfo(fileName).fileName() + QStringLiteral(": ") + fault);
}

void TAudioEditor::SaveToFile(const QString& fileName, bool overwrite)
{
    EnsureControls();
    int64_t startMs = 0;
    int64_t endMs = 0;
    ReadFields(startMs, endMs);
    StopPlayback();
    ApplyLoudnessTarget();
    FDoc->SaveFragment(fileName, startMs, endMs, FadeInSeconds() * 1000, FadeOutSeconds() * 1000, overwrite);
    FSaving = fileName;
    FLastError.clear();
    ShowStatus(QStringLiteral("Сохранение фрагмента..."));
    UpdateControls();
}

bool TAudioEditor::Working() const
{
    return FDoc->Operation() == aoLoad || FDoc->Operation() == aoSave;
}

void TAudioEditor::CancelButtonClick()
{
    FDoc->Cancel();
    ShowStatus(QStringLiteral("Обработка отменена"));
    UpdateControls();
}

void TAudioEditor::PollTimer()
{
    try {
        const TAudioOperation operation = FDoc->Operation();
        if (operation != aoNone && FDoc->Poll()) {
            switch (operation) {
            case aoLoad: {
                FFileLabel->SetTextAndHint(FDoc->SourceFile());
                {
                    TFlagScope updating(FUpdating);
                    FFadeIn->setValue(0);
                    FFadeOut->setValue(0);
                }
                FVisiblePeaks.clear();
                InvalidateWave();
                SetView(0, FDoc->DurationMs());
                SelectRange(0, FDoc->DurationMs());
                break;
            }
            case aoPreview:
                StartPlayback();
                break;
            case aoSave: {
                ShowStatus(QStringLiteral("Сохранено: ") + FSaving);
                // The fragment is in place either way; a folder that could
                // not be flushed is warned about as every other save does,
                // and the file still joins the music list.
                const QString warning = FDoc->SaveOutcome().Warning();
                if (!warning.isEmpty())
                    FDialogs.Warning(this, warning);
                emit FileSaved(FSaving);
                break;
            }
            case aoNone:
                break;
            }
            UpdateControls();
        } else if (operation == aoLoad) {
            ShowStatus(LoadingText(FDoc->LoadProgress()));
        }
        // While a finished decode is folded into the peaks, each poll keeps
        // the interface waiting for at most a short slice; polling again
        // as soon as the event loop is free shows the waveform sooner.
        FTimer->setInterval(FDoc->Scanning() ? 0 : 50);
        if (FPlaying) {
            if (FPlayback->Poll())
                SetPlayPosition(FPlayback->PositionMs() - FPlayOrigin);
            else
                StopButtonClick();
        }
    } catch (const Exception& error) {
        FDoc->Cancel();
        StopPlayback();
        FLastError = error.Message();
        ShowStatus(error.Message());
        UpdateControls();
    }
}
