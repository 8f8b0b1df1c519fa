/*
 * A modal dialog listing the music files of one folder so the user can pick one. LoadFiles
 * normalises the folder and fills the sorted list. It preselects the current file or the first
 * entry and shows a note under the list when nothing is there. SelectedFileName joins that folder
 * with the selected entry's text, and the choose button is enabled only while that name is
 * non-empty. Choosing, by button or double click, checks that the file still exists before
 * accepting; otherwise the list is reloaded and a message shown while the dialog stays open.
 */
#include "AudioMusicPicker.h"

#include "ElidedLabel.h"

#include "card/MusicFiles.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A full path without a trailing separator (the root keeps its own).
QString FullFolder(const QString& folder)
{
    // cleanPath drops a trailing separator and "." or ".." segments, so two spellings of one
    // folder give the same string for the comparison in LoadFiles.
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

TAudioMusicPicker::TAudioMusicPicker(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AudioMusicPicker"));
    setWindowTitle(QStringLiteral("Выбрать файл из KV_MUSIC"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(360, 240);
    resize(520, 360);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(0);
    FFolderLabel = new TElidedLabel(Qt::ElideMiddle, this);
    FFolderLabel->setObjectName(QStringLiteral("AudioMusicFolder"));
    FFolderLabel->setFixedHeight(28);
    FFiles = new QListWidget(this);
    FFiles->setObjectName(QStringLiteral("AudioMusicFiles"));
    FEmptyLabel = new TElidedLabel(Qt::ElideRight, this);
    FEmptyLabel->setObjectName(QStringLiteral("AudioMusicEmpty"));
    FEmptyLabel->setFixedHeight(24);
    column->addWidget(FFolderLabel);
    column->addWidget(FFiles, 1);
    column->addWidget(FEmptyLabel);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(44);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 8, 0, 8);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    FChoose = new QPushButton(QStringLiteral("Выбрать"), bottom);
    FChoose->setObjectName(QStringLiteral("AudioMusicChoose"));
    FChoose->setFixedSize(80, 28);
    // Enter chooses, but only once LoadFiles has selected an entry and UpdateChooseButton has
    // enabled the button.
    FChoose->setDefault(true);
    FChoose->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), bottom);
    cancel->setObjectName(QStringLiteral("AudioMusicCancel"));
    cancel->setFixedSize(88, 28);
    // Without this, a focused cancel button would take the default role and Enter would dismiss
    // the dialog.
    cancel->setAutoDefault(false);
    buttons->addWidget(FChoose);
    buttons->addWidget(cancel);
    column->addWidget(bottom);

    connect(FChoose, &QPushButton::clicked, this, &TAudioMusicPicker::ChooseClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FFiles, &QListWidget::itemSelectionChanged, this, &TAudioMusicPicker::UpdateChooseButton);
    // A double click goes through the same existence check as the button, not straight to accept.
    connect(FFiles, &QListWidget::itemDoubleClicked, this, &TAudioMusicPicker::ChooseClick);
    FFiles->setFocus();
}

void TAudioMusicPicker::LoadFiles(const QString& folder, const QString& currentFile)
{
    // Normalised once here, so SelectedFileName and the reload in ChooseClick both build paths
    // from the same full folder.
    FFolder = FullFolder(folder);
    FFolderLabel->SetTextAndHint(FFolder);

    // The files the music page and the schedule page list: regular music
    // files, no FIFOs, broken links or hidden files (the "._" shadows a Mac
    // leaves on a card), so nothing offered here decodes as junk.
    QStringList names = MusicFiles::MusicFilesIn(FFolder);
    SortFileNames(names);
    FFiles->clear();
    FFiles->addItems(names);

    QListWidgetItem* selected = nullptr;
    if (!currentFile.isEmpty()) {
        const QFileInfo current(currentFile);
        // The current file is preselected only when its own folder, normalised the same way, is
        // this folder; then its bare name is matched against the listed entries.
        if (SameFileName(FullFolder(current.absolutePath()), FFolder))
            for (int i = 0; i < FFiles->count() && !selected; ++i)
                if (SameFileName(FFiles->item(i)->text(), current.fileName()))
                    selected = FFiles->item(i);
    }
    if (!selected && FFiles->count() > 0)
        selected = FFiles->item(0);
    // On an empty list this is nullptr, which leaves no current item, so SelectedFileName returns
    // empty and the button stays disabled.
    FFiles->setCurrentItem(selected);

    // The text is set even while the label is hidden; it tells a missing folder apart from a
    // folder without music files.
    FEmptyLabel->setVisible(FFiles->count() == 0);
    FEmptyLabel->SetTextAndHint(QFileInfo(FFolder).isDir() ? QStringLiteral("В KV_MUSIC нет файлов MP3 или WAV.")
                                                            : QStringLiteral("Папка KV_MUSIC не найдена."));
    UpdateChooseButton();
}

QString TAudioMusicPicker::SelectedFileName() const
{
    const QListWidgetItem* item = FFiles->currentItem();
    // A current item can be present without being selected, so both are checked before a name is
    // returned.
    if (!item || !item->isSelected())
        return QString();
    return QDir(FFolder).filePath(item->text());
}

void TAudioMusicPicker::UpdateChooseButton()
{
    FChoose->setEnabled(!SelectedFileName().isEmpty());
}

void TAudioMusicPicker::ChooseClick()
{
    const QString name = SelectedFileName();
    if (name.isEmpty())
        return;
    // isFile is false both for a path that no longer exists and for one that is now a folder.
    if (QFileInfo(name).isFile()) {
        accept();
        return;
    }
    // The file vanished (or is a file no longer) while the dialog was open:
    // list the folder afresh and say so; the dialog stays open.
    LoadFiles(FFolder, QString());
    FEmptyLabel->SetTextAndHint(QStringLiteral("Выбранный файл больше не существует."));
    FEmptyLabel->setVisible(true);
}
