// The manual's pictures, taken from the editor's own window on the X server
// it runs on (Xvfb at 1280x720, scripts/manual-pictures.sh): the window on a
// copy of the demo card, its pages, and the dialogs of the commands the
// manual explains, each opened through its menu item as a user opens it.
// Every picture carries the build it was taken from (Kv3Build: the SHA-256
// of this program, which is linked from the window's objects), so a test
// can tell a picture of an older window.
// Usage: manual_pictures CARD_FOLDER OUTPUT_FOLDER

#include "audio_editor/AudioEditor.h"
#include "audio_engine/PreviewPlayer.h"
#include "main_window/MainForm.h"
#include "platform/PulseWaveOut.h"
#include "ui_support/QtTranslations.h"
#include "ui_support/UserDialogs.h"

#include "Kv3Version.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QByteArray ProgramDigest()
{
    QFile program(QCoreApplication::applicationFilePath());
    if (!program.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the program itself");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&program);
    return hash.result().toHex();
}

// A screen shot of a user interface has few colours but the edges of its
// text: the 256 most frequent colours, each other one drawn as the nearest
// of them, keep it sharp at a quarter of the bytes of true colour.
QImage WithFewColours(const QImage& shot)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    std::vector<std::pair<qint64, QRgb>> byCount;
    for (auto i = counts.cbegin(); i != counts.cend(); ++i)
        byCount.emplace_back(i.value(), i.key());
    std::sort(byCount.begin(), byCount.end(), std::greater<>());
    QList<QRgb> palette;
    for (size_t i = 0; i < byCount.size() && i < 256; ++i)
        palette << (byCount[i].second | 0xff000000u);
    QHash<QRgb, uchar> index;
    auto nearest = [&palette](QRgb colour) {
        int best = 0;
        int bestDistance = INT_MAX;
        for (int i = 0; i < palette.size(); ++i) {
            const int r = qRed(colour) - qRed(palette[i]);
            const int g = qGreen(colour) - qGreen(palette[i]);
            const int b = qBlue(colour) - qBlue(palette[i]);
            const int distance = 3 * r * r + 4 * g * g + 2 * b * b;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return static_cast<uchar>(best);
    };
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            auto known = index.constFind(line[x] | 0xff000000u);
            if (known == index.cend())
                known = index.insert(line[x] | 0xff000000u, nearest(line[x] | 0xff000000u));
            out[x] = known.value();
        }
    }
    return indexed;
}

class TPictureTaker
{
public:
    explicit TPictureTaker(const QString& folder)
        : Folder(folder), Digest(ProgramDigest())
    {
    }

    // The whole screen as the X server shows it: the window and the dialog
    // on top of it.
    void Take(const QString& name)
    {
        Settle(400);
        QImage picture = WithFewColours(QGuiApplication::primaryScreen()->grabWindow(0).toImage());
        picture.setText(QStringLiteral("Software"), QStringLiteral("Kv3ScheduleEditor ") + QLatin1String(Kv3Version));
        picture.setText(QStringLiteral("Kv3Build"), QString::fromLatin1(Digest));
        QImageWriter writer(QDir(Folder).filePath(name), "png");
        // Qt takes 0 … 100 here; 100 is zlib's best.
        writer.setCompression(100);
        if (!writer.write(picture))
            throw std::runtime_error(("cannot write " + name + ": " + writer.errorString()).toStdString());
        std::printf("%s\n", qPrintable(name));
    }

private:
    QString Folder;
    QByteArray Digest;
};

// The desktop's boxes, except that a dialog of ours is photographed and
// closed, and any message the window gives stops the run: the manual must
// not show a window in trouble.
class TPictureDialogs : public TSystemDialogs
{
public:
    explicit TPictureDialogs(TPictureTaker& taker)
        : Taker(taker)
    {
    }

    QString NextPicture;

    int RunModal(QDialog& dialog) override
    {
        if (NextPicture.isEmpty())
            throw std::runtime_error("a dialog no picture was asked for: " + dialog.windowTitle().toStdString());
        dialog.show();
        Settle(600);
        Taker.Take(NextPicture);
        NextPicture.clear();
        return QDialog::Rejected;
    }
    void Warning(QWidget*, const QString& text) override { Fail(text); }
    void ErrorBox(QWidget*, const QString& text) override { Fail(text); }
    bool Question(QWidget*, const QString& text) override
    {
        Fail(text);
        return false;
    }
    bool SaveDespiteErrors(QWidget*, const QString& text) override
    {
        Fail(text);
        return false;
    }

private:
    [[noreturn]] static void Fail(const QString& text)
    {
        throw std::runtime_error("the window said: " + text.toStdString());
    }

    TPictureTaker& Taker;
};

QAction* MenuItem(TMainForm& window, const QString& caption)
{
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
        for (QAction* item : menu->actions())
            if (item->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == caption)
                return item;
    throw std::runtime_error("no menu item " + caption.toStdString());
}

template <class T> T* Child(TMainForm& window, const char* name)
{
    auto* child = window.findChild<T*>(QLatin1String(name));
    if (!child)
        throw std::runtime_error(std::string("no control ") + name);
    return child;
}

void TakePictures(TMainForm& window, TPictureDialogs& dialogs, TPictureTaker& taker)
{
    auto* pages = Child<QTabWidget>(window, "Pages");
    auto* grid = Child<QTableWidget>(window, "ScheduleGrid");
    if (!WaitFor([grid] { return grid->rowCount() > 0; }, 10000))
        throw std::runtime_error("the demo card's schedule did not load");
    // The second lesson of Monday, its music shown beside the grid.
    grid->setCurrentCell(1, 1);
    taker.Take(QStringLiteral("schedule.png"));

    auto dialog = [&](const QString& item, const QString& picture) {
        dialogs.NextPicture = picture;
        MenuItem(window, item)->trigger();
        if (!dialogs.NextPicture.isEmpty())
            throw std::runtime_error("no dialog came from " + item.toStdString());
    };
    dialog(QStringLiteral("Сдвинуть время…"), QStringLiteral("shift-time.png"));
    dialog(QStringLiteral("Заполнить по шаблону…"), QStringLiteral("template.png"));
    dialog(QStringLiteral("Печать расписания…"), QStringLiteral("print-preview.png"));
    dialog(QStringLiteral("Проверить карту"), QStringLiteral("card-check.png"));

    pages->setCurrentIndex(1);
    taker.Take(QStringLiteral("settings.png"));
    pages->setCurrentIndex(2);
    auto* music = Child<QTableWidget>(window, "MusicGrid");
    music->setCurrentCell(music->rowCount() - 1, 1);
    taker.Take(QStringLiteral("music.png"));

    // The last tune of the list in the audio editor, a fragment marked.
    MenuItem(window, QStringLiteral("Открыть в редакторе аудиофайла"))->trigger();
    auto* editor = Child<TAudioEditor>(window, "SoundEditor");
    Settle(200);
    if (!WaitFor([editor] { return !editor->Working(); }, 20000))
        throw std::runtime_error("the audio editor did not open the tune");
    editor->SelectRange(700, 3200);
    taker.Take(QStringLiteral("audio-editor.png"));

    // An edit, then the menu that undoes it.
    pages->setCurrentIndex(0);
    grid->setCurrentCell(grid->rowCount() - 1, 1);
    MenuItem(window, QStringLiteral("Добавить урок"))->trigger();
    QMenu* editMenu = nullptr;
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
        if (menu->title() == QStringLiteral("&Правка"))
            editMenu = menu;
    if (!editMenu)
        throw std::runtime_error("no menu Правка");
    window.menuBar()->setActiveAction(editMenu->menuAction());
    taker.Take(QStringLiteral("edit-menu.png"));
    editMenu->hide();
    editMenu->actions().first()->trigger();

    // The first save backs the card up; the list then holds that backup.
    grid->setCurrentCell(0, 1);
    MenuItem(window, QStringLiteral("Сохранить выбранный день"))->trigger();
    dialog(QStringLiteral("Резервные копии..."), QStringLiteral("backups.png"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: manual_pictures CARD_FOLDER OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    QCoreApplication::setApplicationVersion(QLatin1String(Kv3Version));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kv3.ScheduleEditor"));
    InstallRussianQtTranslations(app);
    try {
        QDir().mkpath(arguments[2]);
        TPictureTaker taker(arguments[2]);
        TPictureDialogs dialogs(taker);
        TPulseWaveOut soundDevice;
        TPreviewPlayer previewDevice;
        TMainForm window(dialogs, {soundDevice, previewDevice}, QDir(arguments[1]).absolutePath());
        window.show();
        window.move(0, 0);
        TakePictures(window, dialogs, taker);
    }
    catch (const std::exception& error) {
        std::fprintf(stderr, "manual_pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
