// The window's layout rules: the folder bar, the pages' own layouts, the
// density the lengths are scaled to, and the window's size on its screen.

#include "ui_support/CommandRunner.h"
#include "ui_support/FlagScope.h"
#include "CardPage.h"
#include "MainForm.h"
#include "audio_editor/AudioEditor.h"
#include "MusicPage.h"
#include "SchedulePage.h"
#include "SettingsPage.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

void TMainForm::UpdateLayout()
{
    if (!UiReady || UpdatingLayout)
        return;
    TFlagScope updating(UpdatingLayout);

    // Folder bar, right to left: the buttons keep their captions' width and
    // the folder box takes what is left.
    int x = TopPanel->width() - Scaled(8);
    for (QPushButton* button : {SaveAllButton, LoadButton, BrowseButton}) {
        const int width = Density.ButtonWidth(button);
        button->setGeometry(x - width, Scaled(8), width, Scaled(28));
        x -= width + Scaled(6);
    }
    RootEdit->resize(x - RootEdit->x(), RootEdit->height());
    TopPanel->setFixedHeight(Scaled(44));

    for (TCardPage* page : CardPages)
        page->UpdateLayout();
}

void TMainForm::ChangeDensity(int m, int d)
{
    if (!UiReady || m == d || d <= 0)
        return;
    {
        TFlagScope updating(UpdatingLayout);
        resize(MulDiv(width(), m, d), MulDiv(height(), m, d));
        Density.Change(m, d);
        SoundEditor->ChangeScale(m, d);
    }
    UpdateLayout();
}

void TMainForm::FollowScreenDensity()
{
    QScreen* display = screen();
    if (!display)
        return;
    connect(display, &QScreen::logicalDotsPerInchChanged, this, &TMainForm::FollowScreenDensity,
            Qt::UniqueConnection);
    const int ppi = qRound(display->logicalDotsPerInch());
    if (ppi != LayoutPPI())
        ChangeDensity(ppi, LayoutPPI());
}

void TMainForm::FitIntoWorkArea()
{
    const QScreen* display = screen();
    if (!display)
        return;
    // The whole window must fit, the frame the window manager draws around
    // it included; the frame is known only once the window is on screen.
    const QRect area = display->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    resize(std::min(width(), area.width() - frame.width()), std::min(height(), area.height() - frame.height()));
    const QSize outer = size() + frame;
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void TMainForm::FitOnceFrameKnown()
{
    if (AwaitingFrame && frameGeometry().size() != size()) {
        AwaitingFrame = false;
        FitIntoWorkArea();
    }
}

bool TMainForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (Shown)
            break;
        Shown = true;
        AwaitingFrame = true;
        // The native window exists from the first show on; from then it
        // tells when the window moves to another screen.
        if (windowHandle())
            connect(windowHandle(), &QWindow::screenChanged, this, &TMainForm::FollowScreenDensity,
                    Qt::UniqueConnection);
        QTimer::singleShot(0, this, &TMainForm::FitOnceFrameKnown);
        if (StartUpFailure)
            QTimer::singleShot(0, this, CommandOf(Dialogs, this, &TMainForm::AskAboutStartUpFailure));
        break;
    case QEvent::Move:
    case QEvent::Resize:
        FitOnceFrameKnown();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        UpdateLayout();
    return QMainWindow::eventFilter(watched, event);
}
