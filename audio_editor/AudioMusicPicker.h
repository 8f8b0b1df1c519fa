#pragma once

// A small modal dialog in which the user picks an MP3 or WAV file from the
// card's music folder to open in the audio editor.

#include <QDialog>

class QListWidget;
class QPushButton;
class TElidedLabel;

class TAudioMusicPicker : public QDialog
{
    Q_OBJECT

public:
    explicit TAudioMusicPicker(QWidget* parent = nullptr);

    // Lists the folder's music files and preselects currentFile when it lies
    // in that folder, else the first entry.
    void LoadFiles(const QString& folder, const QString& currentFile);
    // The selected file with its folder, or empty.
    QString SelectedFileName() const;

private:
    void UpdateChooseButton();
    void ChooseClick();

    QString FFolder;
    QListWidget* FFiles = nullptr;
    TElidedLabel* FFolderLabel = nullptr;
    TElidedLabel* FEmptyLabel = nullptr;
    QPushButton* FChoose = nullptr;
};
