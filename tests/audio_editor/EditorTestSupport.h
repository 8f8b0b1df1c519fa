#pragma once

// Shared by the audio editor tests: generated tracks, a shown panel that
// plays through the simulated device and decodes with the system's ffmpeg,
// its controls by component name, and synthetic mouse and wheel input.

#include "audio_editor/AudioEditor.h"
#include "audio_editor/AudioWaveView.h"
#include "audio_engine/AudioTimeText.h"
#include "audio_engine/TestAudio.h"
#include "platform/SimulatedWaveOut.h"
#include "ui_support/ScriptedDialogs.h"
#include "ui_support/FindChild.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

namespace EditorTest {

// A square wave of ±level (peak level / 32768 in every column), seconds long.
inline QByteArray SquarePcm(double seconds, qint16 level = 16384)
{
    return TestAudio::MakePcm(qint64(seconds * 44100), [level](qint64 i) {
        const qint16 v = (i / 50) % 2 ? level : qint16(-level);
        return std::pair<qint16, qint16>(v, v);
    });
}

inline QString WriteSquareWav(const QString& folder, const QString& name, double seconds, qint16 level = 16384)
{
    const QString path = folder + QLatin1Char('/') + name;
    TestAudio::WriteWav(path, SquarePcm(seconds, level));
    return path;
}

// A 440 Hz tone encoded as MP3 by the system's ffmpeg.
inline QString WriteToneMp3(const QString& folder, const QString& name, double seconds)
{
    const QString path = folder + QLatin1Char('/') + name;
    TestAudio::RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=%1:sample_rate=44100").arg(seconds),
                          QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                          QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("192k"), path});
    return path;
}

inline QPushButton* Button(const TAudioEditor& editor, const char* name)
{
    return Child<QPushButton>(editor, QString::fromLatin1(name));
}

inline TAudioWaveView* Wave(const TAudioEditor& editor)
{
    return Child<TAudioWaveView>(editor, QStringLiteral("AudioWave"));
}

inline QLineEdit* StartEdit(const TAudioEditor& editor)
{
    return Child<QLineEdit>(editor, QStringLiteral("AudioStart"));
}

inline QLineEdit* EndEdit(const TAudioEditor& editor)
{
    return Child<QLineEdit>(editor, QStringLiteral("AudioEnd"));
}

inline QSpinBox* FadeIn(const TAudioEditor& editor)
{
    return Child<QSpinBox>(editor, QStringLiteral("AudioFadeIn"));
}

inline QSpinBox* FadeOut(const TAudioEditor& editor)
{
    return Child<QSpinBox>(editor, QStringLiteral("AudioFadeOut"));
}

inline QString Status(const TAudioEditor& editor)
{
    return Child<QLabel>(editor, QStringLiteral("AudioStatus"))->text();
}

inline QTimer* PollTimer(const TAudioEditor& editor)
{
    return Child<QTimer>(editor, QStringLiteral("AudioPollTimer"));
}

// The panel on screen, decoding with the system's ffmpeg (the bundled copy
// is the engine tests' business) and playing through `device`.
struct TShownEditor
{
    TScriptedDialogs Dialogs;
    TSimulatedWaveOut Device;
    std::unique_ptr<TAudioEditor> Editor;

    explicit TShownEditor(QSize size = QSize(1000, 600))
    {
        Editor = std::make_unique<TAudioEditor>(Dialogs, Device);
        Editor->Document().SetToolPath(QStringLiteral("/usr/bin/ffmpeg"));
        Editor->resize(size);
        Editor->show();
        if (!QTest::qWaitForWindowExposed(Editor.get()))
            qWarning("editor not exposed");
    }
    TAudioEditor& operator*() { return *Editor; }
    TAudioEditor* operator->() { return Editor.get(); }
};

// Waits until the poll cycle has finished what the document runs.
inline void WaitIdle(TAudioEditor& editor)
{
    QTRY_VERIFY_WITH_TIMEOUT(editor.Document().Operation() == aoNone, 30000);
}

// Opens path and waits until the poll cycle has shown the track.
inline void Load(TAudioEditor& editor, const QString& path)
{
    editor.OpenFile(path);
    WaitIdle(editor);
}

// The scene as the view shows it, one pixel per device pixel.
inline QImage Shot(TAudioEditor& editor)
{
    return Wave(editor)->grab().toImage();
}

// True when a pixel of colour lies within radius device pixels of the
// logical point p.
inline bool ColourNear(const QImage& image, QPointF p, const QColor& colour, int radius = 2)
{
    const qreal ratio = image.devicePixelRatio();
    const int cx = qRound(p.x() * ratio);
    const int cy = qRound(p.y() * ratio);
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (image.rect().contains(x, y) && image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove && button == Qt::NoButton
                                      ? Qt::MouseButtons()
                                      : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(p), QPointF(widget->mapToGlobal(p)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p); }
inline void Drag(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p); }
inline void Hover(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton); }
inline void Release(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p); }

// One wheel turn over widget at p (QtTest 6.4 has no wheel helper). Marked
// as coming from the system, so Qt offers it to the parents as it does a
// real turn.
inline bool Wheel(QWidget* widget, QPoint p, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(QPointF(p), QPointF(widget->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

} // namespace EditorTest
