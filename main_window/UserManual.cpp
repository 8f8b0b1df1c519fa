/*
 * Finds the manual's folder beside the program, maps a window to a chapter file, and turns F1 into
 * a request for that chapter. ChapterFor first matches a dialog by class or object name, then the
 * main window's current tab, and otherwise falls back to the contents page. TManualKey filters
 * every application event and emits the chapter for the top-level window the key reached.
 */
#include "UserManual.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTabWidget>
#include <QWidget>
#include <utility>

namespace {

// The manual's chapters by the dialogs of the program (class or object
// name) and the pages of the main window (object name).
const std::pair<const char*, const char*> ChapterOfWindow[] = {
    {"TCardCheckDialog", "check.html"},
    {"TBackupsDialog", "backups.html"},
    {"TShiftTimeDialog", "tools.html"},
    {"TLessonTemplateDialog", "tools.html"},
    {"TTargetChoiceDialog", "tools.html"},
    {"TLoudnessLevelDialog", "music.html"},
    {"PrintPreview", "printing.html"},
    {"QMessageBox", "messages.html"},
};

const std::pair<const char*, const char*> ChapterOfPage[] = {
    {"ScheduleTab", "schedule.html"},
    {"SettingsTab", "settings.html"},
    {"MusicTab", "music.html"},
    {"SoundEditor", "audio.html"},
};

} // namespace

QStringList UserManual::ContentsCandidates(const QString& programFolder)
{
    const QDir folder(programFolder);
    // cleanPath resolves the "../", and the list order is the order in which Folder searches.
    return {QDir::cleanPath(folder.filePath(QStringLiteral("manual/") + ContentsPage)),
            QDir::cleanPath(folder.filePath(QStringLiteral("../share/doc/kv3-schedule-editor/manual/") + ContentsPage))};
}

QString UserManual::Folder(const QString& programFolder)
{
    // The first candidate that is an existing file wins, and its directory is returned.
    for (const QString& contents : ContentsCandidates(programFolder))
        if (QFileInfo(contents).isFile())
            return QFileInfo(contents).path();
    return QString();
}

QString UserManual::ChapterFor(const QWidget* window)
{
    if (!window)
        return ContentsPage;
    // The window table is tried first and in table order, so a matching window is never looked up
    // by its page.
    for (const auto& [name, chapter] : ChapterOfWindow)
        if (window->inherits(name) || window->objectName() == QLatin1String(name))
            return QLatin1String(chapter);
    // Only a window with a QTabWidget child named "Pages" is looked up by page. A current page
    // with no entry falls through to the contents page.
    if (const auto* pages = window->findChild<const QTabWidget*>(QStringLiteral("Pages")))
        if (const QWidget* page = pages->currentWidget())
            for (const auto& [name, chapter] : ChapterOfPage)
                if (page->objectName() == QLatin1String(name))
                    return QLatin1String(chapter);
    return ContentsPage;
}

TManualKey::TManualKey(QObject* parent)
    : QObject(parent)
{
    // A filter on the application sees events for every object, those inside modal dialogs
    // included.
    qApp->installEventFilter(this);
}

bool TManualKey::eventFilter(QObject* watched, QEvent* event)
{
    // Only F1 with no modifier, sent to a widget, is taken; Shift+F1 and non-widget targets pass
    // on untouched.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1
        || static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier || !watched->isWidgetType())
        return false;
    emit ChapterRequested(UserManual::ChapterFor(static_cast<QWidget*>(watched)->window()));
    // Consuming the key keeps the widget it was sent to from handling it as well.
    return true;
}
