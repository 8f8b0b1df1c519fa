#pragma once

// The audio fragment editor panel: a technician opens a long recording,
// sees its waveform, marks a fragment with the mouse or the time fields,
// listens to it once or in a loop with fades, and saves it as MP3 or WAV.
// The panel does no audio work itself: decoding, peaks and rendering are
// asynchronous operations of its document, which it polls every 50 ms, and
// listening is done by its player on the device its owner passes in. The
// controls are made when the panel is first shown or a file is opened.
//
// One class in several files, by concern: AudioEditorPanel.cpp (controls,
// layout, scaling), AudioEditorRendering.cpp (the cached waveform layers),
// AudioEditorNavigation.cpp (window, zoom, wheel, dragging),
// AudioEditorCommands.cpp (buttons, fields, the poll cycle).

#include "EditorLayout.h"
#include "WaveGeometry.h"

#include "audio_engine/AudioDocument.h"
#include "audio_engine/AudioPlayback.h"
#include "ui_support/DeferredControls.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <exception>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSpinBox;
class QTimer;
class TAudioWaveView;
class TElidedLabel;
class TUserDialogs;
class TWaveOut;

class TAudioEditor : public QWidget, public TDeferredControls
{
    Q_OBJECT

public:
    TAudioEditor(TUserDialogs& dialogs, TWaveOut& device, QWidget* parent = nullptr);
    ~TAudioEditor() override;

    void OpenFile(const QString& fileName);
    void SelectRange(int64_t startMs, int64_t endMs);
    void SaveToFile(const QString& fileName, bool overwrite);
    void StopPlayback();
    // The main window offers every wheel turn to the editor while the audio
    // page is active; true means the editor used (or swallowed) it.
    bool HandleWaveMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta, const QPoint& mousePos);
    // The panel moves to a density of m/d of its current one.
    void ChangeScale(int m, int d);

    TAudioDocument& Document() { return *FDoc; }
    const QString& MusicFolder() const { return FMusicFolder; }
    void SetMusicFolder(const QString& folder) { FMusicFolder = folder; }
    const QString& LastError() const { return FLastError; }
    int64_t ViewStartMs() const { return FViewStart; }
    int64_t ViewLengthMs() const { return FViewLength; }
    int LayoutPPI() const { return FPPI; }
    bool Playing() const { return FPlaying; }
    // A file is being opened or a fragment saved: closing the editor now
    // would lose that work.
    bool Working() const;
    // How often the layers (with the track's peaks) and the scene were
    // drawn; nothing depends on them.
    int BackgroundDrawCount() const { return FBackgroundDrawCount; }
    int OverlayDrawCount() const { return FOverlayDrawCount; }
    // How often the visible peaks were fetched from the document.
    int PeakFetchCount() const { return FPeakFetchCount; }

signals:
    void BeforeOpen();
    void BeforePlay();
    void FileSaved(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // One file dropped on the page opens as "Открыть..." opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // After a click on the waveform the panel has the focus, and the arrow
    // keys move a marker as on the focused waveform.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Panel and layout
    void BuildControls() override;
    void BuildPanel();
    QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
    // The toolbar's buttons in the order they flow and Tab visits them.
    std::array<QPushButton*, tsZoomPanel> ToolbarFlow() const;
    void ConnectHandlers();
    int Scaled(int n) const;
    int TextWidth(const QString& text) const;
    void LayoutControls();
    void ShowStatus(const QString& text);

    // Rendering
    TWaveGeometry Geometry() const;
    void WavePaint(QPaintEvent* event);
    void InvalidateWave();
    void InvalidateScene();
    // The exception of a peak read that failed, after drawing without them.
    std::exception_ptr RenderBackground();
    void DrawLayer(QImage& bitmap, bool selected);
    void RenderScene();
    int XAtTime(int64_t timeMs) const;
    int64_t TimeAtX(int x) const;
    int PlayX(int64_t offsetMs) const;
    void InvalidatePlayLine(int x);
    void SetPlayPosition(int64_t offsetMs);
    QImage NewLayer() const;

    // Navigation and dragging
    void SetView(int64_t startMs, int64_t lengthMs);
    void UpdateViewControls();
    void ZoomAround(double factor, int64_t anchorMs, double fraction);
    void ZoomButtonClick(int tag);
    void WaveScrollChange();
    void ApplicationMessage(QObject* receiver, QMouseEvent* event);
    bool IsOverWave(const QPoint& screenPoint) const;
    TAudioMarker MarkerAt(int x, int y) const;
    void UpdateWaveCursor(int x, int y);
    void WaveMouseDown(QMouseEvent* event);
    void WaveMouseMove(QMouseEvent* event);
    void WaveMouseUp(QMouseEvent* event);
    void MoveTo(int x, int y);
    void EndDrag();
    void DragMarkerTo(int x);
    void DragTimerTick();
    // The keys of the waveform: Home and End choose the start or the end
    // marker, the arrows move it by a small step, with Shift a larger one.
    // True when the key was one of them.
    bool MarkerKey(int key, Qt::KeyboardModifiers modifiers);
    void MoveKeyMarker(int64_t deltaMs);
    void AnnounceKeyMarker();

    // Commands and the poll cycle
    void ReadFields(int64_t& startMs, int64_t& endMs) const;
    int FadeInSeconds() const;
    int FadeOutSeconds() const;
    // The check of the four fields: the fragment, the time edits' colour and
    // the status line follow it.
    void CheckFields();
    void FieldsChange();
    void FieldEnter(QWidget* field);
    void UpdateControls();
    void OpenButtonClick();
    void ChooseButtonClick();
    void PlayButtonClick();
    void StartPlayback();
    void StopButtonClick();
    void LoopButtonClick();
    void UpdatePlaybackRange();
    void SelectAllClick();
    void SaveButtonClick();
    // Refuses a file of the card's music folder that a link leads out of the card.
    void RefuseOutwardMusicFile(const QString& fileName) const;
    void CancelButtonClick();
    void PollTimer();
    void Command(void (TAudioEditor::*command)());

    // "Выровнять громкость" (AudioEditorLoudness.cpp)
    void BuildLoudnessControl();
    // The check box at the left of the length row, the length after it.
    void LayoutLoudnessControl(const QRect& row);
    void EvenLoudnessToggled();
    // The document renders the next preview or save evened out or not, as
    // the check box says.
    void ApplyLoudnessTarget();
    void PlayEvenedPreview();
    // The evened preview's length, whole milliseconds of its frames.
    int64_t EvenedPreviewMs() const;

    TUserDialogs& FDialogs;
    std::unique_ptr<TAudioDocument> FDoc;
    std::unique_ptr<TAudioPlayback> FPlayback;
    QWidget* FToolbar = nullptr;
    QWidget* FContent = nullptr;
    QWidget* FZoomPanel = nullptr;
    QScrollArea* FScroll = nullptr;
    TAudioWaveView* FWave = nullptr;
    // The three layers, in the view's device pixels.
    QImage FWaveBackground;
    QImage FWaveSelected;
    QImage FWaveScene;
    QFont FRenderedFont;
    QColor FRenderedTextColour;
    bool FWaveDirty = true;
    bool FSceneDirty = true;
    int FBackgroundDrawCount = 0;
    int FOverlayDrawCount = 0;
    int FPeakFetchCount = 0;
    // The last paint could not read the peaks and has said so.
    bool FPaintFailed = false;
    std::array<QPushButton*, 6> FButtons{};
    QPushButton* FChooseButton = nullptr;
    QPushButton* FLoopButton = nullptr;
    std::array<QPushButton*, 4> FZoomButtons{};
    QLabel* FZoomLabel = nullptr;
    QScrollBar* FWaveScroll = nullptr;
    int64_t FViewStart = 0;
    int64_t FViewLength = 0;
    TAudioPeaks FVisiblePeaks;
    bool FUpdatingView = false;
    std::array<QWidget*, 4> FFields{};
    QLineEdit* FStartEdit = nullptr;
    QLineEdit* FEndEdit = nullptr;
    QSpinBox* FFadeIn = nullptr;
    QSpinBox* FFadeOut = nullptr;
    TElidedLabel* FFileLabel = nullptr;
    TElidedLabel* FStatus = nullptr;
    TElidedLabel* FLengthLabel = nullptr;
    QCheckBox* FEvenLoudness = nullptr;
    QTimer* FTimer = nullptr;
    QTimer* FDragTimer = nullptr;
    bool FAppEvents = false;
    int64_t FStart = 0;
    int64_t FEnd = 0;
    int64_t FAnchor = 0;
    int64_t FPlayPosition = 0;
    // The playback plays the evened preview (its frames from 0) rather than
    // the track over the fragment; the source time heard at the fragment's
    // start.
    bool FEvenedPreview = false;
    int64_t FPlayOrigin = 0;
    bool FDragging = false;
    bool FDragMoved = false;
    bool FWheelZoom = false;
    bool FUpdating = false;
    // The last field check found a fault.
    bool FFieldsFaulty = false;
    bool FLayout = false;
    bool FPlaying = false;
    int FDragStartX = 0;
    TAudioMarker FDragMarker = amNone;
    // The marker the keys move: the one chosen by Home or End, or grabbed last.
    TAudioMarker FKeyMarker = amStart;
    int FDragLastX = 0;
    int FDragDirection = 0;
    int FAutoScrollDirection = 0;
    int64_t FDragOffset = 0;
    int FPPI = 96;
    QString FMusicFolder;
    QString FSaving;
    QString FLastError;
};
