#pragma once

// The music panel of the schedule page's side column: the MP3 and WAV files
// of the card's music folder, buttons to listen to one, and buttons that put
// a file, nothing or the stop mark into the start or end music of the
// selected row. It only shows the files and reports clicks; the schedule
// page writes the row's cells and the main window plays the preview.

#include <QGroupBox>

// What every music command says when it needs a file and none is chosen.
inline const QString ChooseMusicFileText = QStringLiteral("Выберите музыкальный файл в списке");

class QListWidget;
class QPushButton;
class TLayoutDensity;

class TRowMusicPanel : public QGroupBox
{
    Q_OBJECT

public:
    TRowMusicPanel(TLayoutDensity& density, QWidget* parent);

    // The list holds names, sorted alphabetically whatever order they come in.
    void ShowFiles(QStringList names);
    int FileCount() const;
    // The selected name, or empty.
    QString SelectedName() const;
    // Selects the item that is name (the case of A-Z ignored); an empty or
    // unlisted name leaves nothing selected.
    void SelectName(const QString& name);
    // The buttons stay at the bottom and the list takes the rest.
    void UpdateLayout();

signals:
    void RefreshClicked();
    void PlayClicked();
    void StopPreviewClicked();
    void AssignClicked(bool end);
    void ClearClicked(bool end);
    void StopMarkClicked(bool end);
    void FileDoubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* MakeButton(const QString& name, const QString& caption, int left, int top, int width);

    TLayoutDensity& Density;
    QListWidget* MusicFileList = nullptr;
    QWidget* ButtonPanel = nullptr;
};
