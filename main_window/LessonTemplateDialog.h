#pragma once

// The dialog of "Заполнить по шаблону…": the first lesson's start, the
// lesson length and count, the breaks (one length for all, any of them set
// apart in the table: the long break), the music of lesson start and end
// from the card's music list, and relay 1's action at both. The rows it
// would make are previewed as they change; OK is open only while they fit
// into the day and the zone can hold them. Enter in a field moves on to the
// next one: the dialog applies only through OK.

#include "card/ScheduleTools.h"
#include "device_files/MusicList.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

class TLessonTemplateDialog : public QDialog
{
    Q_OBJECT

public:
    TLessonTemplateDialog(QWidget* parent, const TMusicEntries& music, const std::function<int(int)>& scaled);

    ScheduleTools::TLessonTemplate Template() const;

    QTimeEdit* FirstStartEdit = nullptr;
    QSpinBox* LessonLengthBox = nullptr;
    QSpinBox* LessonCountBox = nullptr;
    QSpinBox* BreakBox = nullptr;
    // One row per break, "после урока N", with its length.
    QTableWidget* BreaksTable = nullptr;
    QComboBox* StartMusicBox = nullptr;
    QComboBox* EndMusicBox = nullptr;
    QComboBox* StartRelayBox = nullptr;
    QSpinBox* StartImpulseBox = nullptr;
    QComboBox* EndRelayBox = nullptr;
    QSpinBox* EndImpulseBox = nullptr;
    QTableWidget* PreviewTable = nullptr;
    // Why there is no preview, when the lessons do not fit.
    QLabel* ProblemLabel = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The length of the break after lesson (counted from 1).
    void SetBreak(int lesson, int minutes);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* MakeMusicBox();
    QComboBox* MakeRelayBox(QSpinBox*& impulse);
    TScheduleJob JobOf(const QComboBox* music, const QComboBox* relay, const QSpinBox* impulse) const;
    QSpinBox* BreakAt(int row) const;
    // The break table has a row for every lesson but the last.
    void FitBreaks();
    // The breaks still at the old length for all follow the new one.
    void ApplyCommonBreak(int previous);
    void UpdatePreview();
    // The preview is as wide as its columns, so no caption or name is cut.
    void FitPreviewWidth();

    TMusicEntries Music;
    std::function<int(int)> Scaled;
    int CommonBreak = 0;
};
