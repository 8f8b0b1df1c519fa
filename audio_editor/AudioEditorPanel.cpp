// The audio editor panel: its controls in creation order, their layout at
// the panel's density, rescaling, the status line and the order things are
// torn down in.

#include "AudioEditor.h"

#include "AudioWaveView.h"
#include "EditorLayout.h"
#include "ElidedLabel.h"

#include "ui_support/CommandRunner.h"
#include "ui_support/FlagScope.h"
#include "ui_support/MulDiv.h"
#include "ui_support/UserDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

const char* const ButtonNames[6] = {"AudioOpen", "AudioPlay", "AudioStop", "AudioSelectAll", "AudioSave",
                                    "AudioCancel"};
const char* const ButtonCaptions[6] = {"Открыть файл...", "Слушать фрагмент", "Стоп", "Весь трек",
                                       "Сохранить фрагмент...", "Отмена обработки"};
const char* const ZoomNames[4] = {"AudioZoomOut", "AudioZoomIn", "AudioZoomFit", "AudioZoomSelection"};
const char* const ZoomCaptions[4] = {"-", "+", "Вписать", "Выделение"};
const char* const ZoomHints[4] = {"Уменьшить масштаб", "Увеличить масштаб", "Показать весь трек",
                                  "Показать выделенный фрагмент"};
const char* const FieldCaptions[4] = {"Начало", "Конец", "Нарастание, сек.", "Затухание, сек."};

// The longest zoom text, so that the label never has to grow.
const QString WidestZoomText = QStringLiteral("99999999.99x");

// Space means something of its own to these: it presses a button, ticks a
// box, opens a list, types a blank, selects a row.
bool TakesSpace(const QObject* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractItemView*>(widget);
}

} // namespace

TAudioEditor::TAudioEditor(TUserDialogs& dialogs, TWaveOut& device, QWidget* parent)
    : QWidget(parent), TDeferredControls(static_cast<QWidget&>(*this)), FDialogs(dialogs)
{
    // The document makes its private work folder here, so it exists for the
    // whole life of the panel.
    FDoc = std::make_unique<TAudioDocument>();
    FPlayback = std::make_unique<TAudioPlayback>(device);
    setAcceptDrops(true);
}

void TAudioEditor::BuildControls()
{
    BuildPanel();
    ConnectHandlers();
    UpdateControls();
    LayoutControls();
}

void TAudioEditor::showEvent(QShowEvent* event)
{
    EnsureControls();
    QWidget::showEvent(event);
}

TAudioEditor::~TAudioEditor()
{
    if (FAppEvents)
        qApp->removeEventFilter(this);
    FAppEvents = false;
    EndDrag();
    if (FTimer)
        FTimer->stop();
    StopPlayback();
    // Qt tears the children down after this body, and a field that loses
    // the focus on the way still says so: nothing of theirs may reach a
    // panel whose document is gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // The player lets go of the PCM file before the document removes its
    // work folder with everything in it.
    FPlayback.reset();
    FDoc.reset();
}

QPushButton* TAudioEditor::MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // Reached with Tab, where Space presses it; a click leaves the focus to
    // the panel, so that Space then plays the fragment.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

std::array<QPushButton*, tsZoomPanel> TAudioEditor::ToolbarFlow() const
{
    return {FButtons[0], FChooseButton, FButtons[1], FLoopButton, FButtons[2], FButtons[3], FButtons[4], FButtons[5]};
}

void TAudioEditor::BuildPanel()
{
    FToolbar = new QWidget(this);
    FToolbar->setObjectName(QStringLiteral("AudioToolbar"));
    FToolbar->setGeometry(0, 0, width(), 44);
    for (int i = 0; i < 6; ++i)
        FButtons[i] = MakeButton(FToolbar, QString::fromLatin1(ButtonNames[i]), QString::fromUtf8(ButtonCaptions[i]));
    FChooseButton = MakeButton(FToolbar, QStringLiteral("AudioChoose"), QStringLiteral("Выбрать файл"));
    FLoopButton = MakeButton(FToolbar, QStringLiteral("AudioLoop"), QStringLiteral("Циклически"));
    FLoopButton->setCheckable(true);
    FZoomPanel = new QWidget(FToolbar);
    FZoomPanel->setObjectName(QStringLiteral("AudioZoomPanel"));
    for (int i = 0; i < 4; ++i) {
        FZoomButtons[i] = MakeButton(FZoomPanel, QString::fromLatin1(ZoomNames[i]), QString::fromUtf8(ZoomCaptions[i]));
        FZoomButtons[i]->setToolTip(QString::fromUtf8(ZoomHints[i]));
    }
    FZoomLabel = new QLabel(QStringLiteral("1x"), FZoomPanel);
    FZoomLabel->setObjectName(QStringLiteral("AudioZoomLabel"));
    FZoomLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    FFileLabel = new TElidedLabel(Qt::ElideMiddle, this);
    FFileLabel->setObjectName(QStringLiteral("AudioFile"));
    FFileLabel->SetTextAndHint(QStringLiteral("Файл не открыт"));
    FStatus = new TElidedLabel(Qt::ElideRight, this);
    FStatus->setObjectName(QStringLiteral("AudioStatus"));

    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("AudioScroll"));
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only a frame around the content: Tab goes to the controls in it, and
    // a click on the waveform gives the focus to the panel.
    FScroll->setFocusPolicy(Qt::NoFocus);
    FScroll->setWidgetResizable(false);
    FContent = new QWidget(this);
    FContent->setObjectName(QStringLiteral("AudioContent"));
    FScroll->setWidget(FContent);

    FWave = new TAudioWaveView(FContent);
    FWave->setObjectName(QStringLiteral("AudioWave"));
    FWave->setCursor(Qt::CrossCursor);
    FWave->setToolTip(QStringLiteral("Звуковая дорожка"));
    FWaveScroll = new QScrollBar(Qt::Horizontal, FContent);
    FWaveScroll->setObjectName(QStringLiteral("AudioWaveScroll"));
    // The arrow keys move the window once Tab has reached it.
    FWaveScroll->setFocusPolicy(Qt::TabFocus);

    for (int j = 0; j < 4; ++j) {
        FFields[j] = new QWidget(FContent);
        FFields[j]->setObjectName(QStringLiteral("AudioField%1").arg(j));
        auto* column = new QVBoxLayout(FFields[j]);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new QLabel(QString::fromUtf8(FieldCaptions[j]), FFields[j]));
        column->addStretch(1);
    }
    auto timeEdit = [this](int field, const QString& name) {
        auto* edit = new QLineEdit(FFields[field]);
        edit->setObjectName(name);
        // Nine digits of HH:MM:SS.mmm, "_" where one is missing, the
        // separators kept in the text.
        edit->setInputMask(QStringLiteral("99:99:99.999;_"));
        edit->setText(QStringLiteral("00:00:00.000"));
        FFields[field]->layout()->addWidget(edit);
        return edit;
    };
    FStartEdit = timeEdit(0, QStringLiteral("AudioStart"));
    FEndEdit = timeEdit(1, QStringLiteral("AudioEnd"));
    auto fadeEdit = [this](int field, const QString& name) {
        auto* edit = new QSpinBox(FFields[field]);
        edit->setObjectName(name);
        edit->setRange(0, 3600);
        edit->setValue(0);
        FFields[field]->layout()->addWidget(edit);
        return edit;
    };
    FFadeIn = fadeEdit(2, QStringLiteral("AudioFadeIn"));
    FFadeOut = fadeEdit(3, QStringLiteral("AudioFadeOut"));
    FLengthLabel = new TElidedLabel(Qt::ElideRight, FContent);
    FLengthLabel->setObjectName(QStringLiteral("AudioLength"));
    BuildLoudnessControl();

    // Tab goes through the controls as they stand: the toolbar from left to
    // right, the waveform, the scroll bar under it, the four fields and the
    // loudness box. A click
    // anywhere else on the panel gives the focus to the panel itself, which
    // is no tab stop.
    setFocusPolicy(Qt::ClickFocus);
    const std::array<QPushButton*, tsZoomPanel> flow = ToolbarFlow();
    std::vector<QWidget*> tabOrder(flow.begin(), flow.end());
    tabOrder.insert(tabOrder.end(), FZoomButtons.begin(), FZoomButtons.end());
    tabOrder.insert(tabOrder.end(), {FWave, FWaveScroll, FStartEdit, FEndEdit, FFadeIn, FFadeOut, FEvenLoudness});
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("AudioPollTimer"));
    FTimer->setInterval(50);
    FDragTimer = new QTimer(this);
    FDragTimer->setObjectName(QStringLiteral("AudioMarkerScrollTimer"));
    FDragTimer->setInterval(50);
    // The application-wide hook: every press anywhere decides what the plain
    // wheel does, a deactivated application ends any drag, and the scroll
    // box's resizes, wheel turns and the fields' focus pass through it too.
    qApp->installEventFilter(this);
    FAppEvents = true;
}

void TAudioEditor::ConnectHandlers()
{
    const std::array<void (TAudioEditor::*)(), 6> clicks = {
        &TAudioEditor::OpenButtonClick, &TAudioEditor::PlayButtonClick, &TAudioEditor::StopButtonClick,
        &TAudioEditor::SelectAllClick,  &TAudioEditor::SaveButtonClick, &TAudioEditor::CancelButtonClick};
    for (int i = 0; i < 6; ++i)
        connect(FButtons[i], &QPushButton::clicked, this, [this, click = clicks[i]] { Command(click); });
    connect(FChooseButton, &QPushButton::clicked, this, [this] { Command(&TAudioEditor::ChooseButtonClick); });
    connect(FLoopButton, &QPushButton::clicked, this, [this] { Command(&TAudioEditor::LoopButtonClick); });
    for (int i = 0; i < 4; ++i)
        connect(FZoomButtons[i], &QPushButton::clicked, this, [this, i] { ZoomButtonClick(i); });
    connect(FWaveScroll, &QScrollBar::valueChanged, this, [this] { WaveScrollChange(); });

    connect(FWave, &TAudioWaveView::Painted, this, [this](QPaintEvent* event) {
        // A failed peak read leaves the layers dirty; the next paint tries
        // again. Paints come many a second, so the reason is shown once, and
        // again only after a paint has succeeded in between. The box opens
        // after the paint: its own event loop would paint the view again
        // from inside this handler.
        const std::optional<QString> failure = CommandFailure([this, event] { WavePaint(event); });
        if (failure && !FPaintFailed)
            QMetaObject::invokeMethod(
                this, [this, message = *failure] { FDialogs.ErrorBox(this, message); }, Qt::QueuedConnection);
        FPaintFailed = failure.has_value();
    });
    connect(FWave, &TAudioWaveView::MousePressed, this, &TAudioEditor::WaveMouseDown);
    connect(FWave, &TAudioWaveView::MouseMoved, this, &TAudioEditor::WaveMouseMove);
    connect(FWave, &TAudioWaveView::MouseReleased, this, &TAudioEditor::WaveMouseUp);
    connect(FWave, &TAudioWaveView::MouseLeft, this, &TAudioEditor::EndDrag);
    connect(FWave, &TAudioWaveView::CaptureLost, this, &TAudioEditor::EndDrag);
    connect(FWave, &TAudioWaveView::DoubleClicked, this, [this] { Command(&TAudioEditor::SelectAllClick); });
    connect(FWave, &TAudioWaveView::KeyPressed, this, [this](QKeyEvent* event) {
        RunCommand(FDialogs, this, [this, event] {
            if (MarkerKey(event->key(), event->modifiers()))
                event->accept();
        });
    });
    // The chosen marker is drawn bold while the waveform has the focus, and
    // named in the status line when Tab brings it there.
    connect(FWave, &TAudioWaveView::FocusChanged, this, [this] {
        InvalidateScene();
        if (FWave->hasFocus() && FDoc->DurationMs() > 0)
            AnnounceKeyMarker();
    });

    for (QLineEdit* edit : {FStartEdit, FEndEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { Command(&TAudioEditor::FieldsChange); });
    // Every edit of a fade field is checked again. The spin box tells only
    // of a changed value: not of a text that is no number, nor of a typed
    // text whose value it already had (emptied, then 0 again), nor of the
    // text it puts back when the field is left. Its line edit tells of what
    // is typed, the spin box of the arrows and of values set from code, and
    // the end of editing of the text put back after a faulty one (a field
    // merely passed through leaves the status line alone).
    for (QSpinBox* edit : {FFadeIn, FFadeOut}) {
        connect(edit, &QSpinBox::textChanged, this, [this] { Command(&TAudioEditor::FieldsChange); });
        connect(edit->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
                [this] { Command(&TAudioEditor::FieldsChange); });
        connect(edit, &QSpinBox::editingFinished, this, [this] {
            if (FFieldsFaulty)
                Command(&TAudioEditor::FieldsChange);
        });
    }

    // The poll cycle shows its own failures in the status line; anything
    // else still must not reach the event loop.
    connect(FTimer, &QTimer::timeout, this, [this] { Command(&TAudioEditor::PollTimer); });
    connect(FDragTimer, &QTimer::timeout, this, [this] { Command(&TAudioEditor::DragTimerTick); });

    // The keys of sound editors, while the page is shown: Space plays the
    // fragment or stops it, Ctrl+Shift+S saves it under a name (Ctrl+S
    // stays the window's "Сохранить всё"). Each presses its button, so a
    // button that is off does nothing. Space is the play key only where the
    // focus has no use for it (see eventFilter).
    auto* playKey = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(playKey, &QShortcut::activated, this, [this] {
        QPushButton* button = FPlayback->Playing() ? FButtons[2] : FButtons[1];
        if (button->isEnabled())
            button->click();
    });
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (FButtons[4]->isEnabled())
            FButtons[4]->click();
    });
}

bool TAudioEditor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Space belongs to a focused button or field ("Циклически" toggles,
        // "Открыть файл..." opens): accepting the override hands the key to
        // it instead of to the play key.
        if (auto* key = static_cast<QKeyEvent*>(event); isVisible() && key->key() == Qt::Key_Space
            && key->modifiers() == Qt::NoModifier && watched == QApplication::focusWidget() && TakesSpace(watched)) {
            key->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        ApplicationMessage(watched, static_cast<QMouseEvent*>(event));
        break;
    case QEvent::ApplicationDeactivate:
        EndDrag();
        break;
    case QEvent::Resize:
        if (watched == FScroll->viewport())
            LayoutControls();
        break;
    case QEvent::Wheel:
        // Anywhere on the panel the waveform has the first say, before the
        // scroll box or a field would take the turn for itself.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && (widget == this || isAncestorOf(widget))) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (HandleWaveMouseWheel(wheel->modifiers(), wheel->angleDelta().y(), wheel->globalPosition().toPoint())) {
                // Accepted, or Qt would offer it to the parents as well.
                wheel->accept();
                return true;
            }
        }
        break;
    case QEvent::FocusIn:
        if (auto* field = qobject_cast<QWidget*>(watched); field && field->parentWidget()
            && std::find(FFields.begin(), FFields.end(), field->parentWidget()) != FFields.end())
            FieldEnter(field);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TAudioEditor::Command(void (TAudioEditor::*command)())
{
    RunCommand(FDialogs, this, [this, command] { (this->*command)(); });
}

int TAudioEditor::Scaled(int n) const
{
    return MulDiv(n, FPPI, 96);
}

int TAudioEditor::TextWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

void TAudioEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

void TAudioEditor::LayoutControls()
{
    if (FLayout || !FLengthLabel)
        return;
    TFlagScope layingOut(FLayout);

    const TZoomPanelLayout zoom = LayoutZoomPanel(TextWidth(FZoomButtons[2]->text()), TextWidth(FZoomButtons[3]->text()),
                                                  TextWidth(WidestZoomText), FPPI);
    for (int i = 0; i < 4; ++i)
        FZoomButtons[i]->setGeometry(zoom.Buttons[i]);
    FZoomLabel->setGeometry(zoom.Label);

    const std::array<QPushButton*, tsZoomPanel> flow = ToolbarFlow();
    std::array<int, tsZoomPanel> captionWidths{};
    for (int slot = 0; slot < tsZoomPanel; ++slot)
        captionWidths[slot] = TextWidth(flow[slot]->text());
    const TToolbarLayout toolbar = LayoutToolbar(captionWidths, zoom.Width, width(), FPPI);
    for (int slot = 0; slot < tsZoomPanel; ++slot)
        flow[slot]->setGeometry(toolbar.Bounds[slot]);
    FZoomPanel->setGeometry(toolbar.Bounds[tsZoomPanel]);
    FToolbar->setGeometry(0, 0, width(), toolbar.Height);

    // Below the toolbar the file line, at the bottom the status line, the
    // scroll box in between.
    const int line = Scaled(28);
    FFileLabel->setGeometry(0, toolbar.Height, width(), line);
    FStatus->setGeometry(0, height() - line, width(), line);
    FScroll->setGeometry(0, toolbar.Height + line, width(), std::max(0, height() - toolbar.Height - 2 * line));

    const QWidget* box = FScroll->viewport();
    const TContentLayout content = LayoutContent(box->width(), box->height(), FPPI);
    FContent->resize(box->width(), content.Height);
    if (FWave->width() != content.Wave.width())
        FVisiblePeaks.clear();
    if (FWave->size() != content.Wave.size()) {
        EndDrag();
        InvalidateWave();
    }
    FWave->setGeometry(content.Wave);
    FWaveScroll->setGeometry(content.Scroll);
    for (int j = 0; j < 4; ++j)
        FFields[j]->setGeometry(content.Fields[j]);
    LayoutLoudnessControl(content.LengthLabel);
}

void TAudioEditor::ChangeScale(int m, int d)
{
    if (d <= 0 || m == d)
        return;
    EndDrag();
    {
        TFlagScope layingOut(FLayout);
        FPPI = MulDiv(FPPI, m, d);
    }
    LayoutControls();
    InvalidateWave();
}

void TAudioEditor::ShowStatus(const QString& text)
{
    FStatus->SetTextAndHint(text);
}
