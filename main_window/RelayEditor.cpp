#include "RelayEditor.h"

#include "LayoutDensity.h"

#include "device_files/ValueText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The action code each item of an action box stands for.
constexpr std::int32_t ItemActions[] = {0, 1, 2, 3, 4, ImpulseAction};
constexpr int ImpulseItem = 5;

int ItemOfAction(std::int32_t action)
{
    if (action >= 1 && action <= 4)
        return action;
    return action == ImpulseAction ? ImpulseItem : 0;
}

} // namespace

TRelayEditor::TRelayEditor(TLayoutDensity& density, QWidget* parent)
    : QGroupBox(QStringLiteral("Управление реле выбранной строки"), parent), Density(density)
{
    resize(340, 250);
    Density.Place(new QLabel(QStringLiteral("Реле"), this), 14, 24, 40, 16);
    Density.Place(new QLabel(QStringLiteral("Действие"), this), 58, 24, 120, 16);
    Density.Place(new QLabel(QStringLiteral("Сек"), this), 214, 24, 40, 16);
    for (int i = 0; i < RelaysPerJob; ++i) {
        RelayEditorLabels[i] = new QLabel(QStringLiteral("Реле %1").arg(i + 1), this);
        Density.Place(RelayEditorLabels[i], 16, 48 + 30 * i, 40, 16);
        QComboBox* box = new QComboBox(this);
        RelayEditorActions[i] = box;
        FillActionItems(box);
        Density.Place(box, 58, 44 + 30 * i, 142, 22);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { ActionChange(box); });
        RelayEditorSeconds[i] = new QLineEdit(QStringLiteral("1"), this);
        RelayEditorSeconds[i]->setEnabled(false);
        Density.Place(RelayEditorSeconds[i], 214, 44 + 30 * i, 54, 22);
    }
    ApplyRelayEditorButton = new QPushButton(QStringLiteral("Применить все реле"), this);
    ApplyRelayEditorButton->setObjectName(QStringLiteral("ApplyRelayEditorButton"));
    Density.Place(ApplyRelayEditorButton, 14, 202, 142, 26);
    ClearRelayEditorButton = new QPushButton(QStringLiteral("Очистить реле"), this);
    Density.Place(ClearRelayEditorButton, 164, 202, 126, 26);
    for (QPushButton* button : {ApplyRelayEditorButton, ClearRelayEditorButton})
        button->setAutoDefault(false);
    connect(ApplyRelayEditorButton, &QPushButton::clicked, this, &TRelayEditor::ApplyClicked);
    connect(ClearRelayEditorButton, &QPushButton::clicked, this, &TRelayEditor::ClearClicked);
}

void TRelayEditor::FillActionItems(QComboBox* box)
{
    box->clear();
    box->addItems({QStringLiteral("нет"), QStringLiteral("переключить"), QStringLiteral("включить"),
                   QStringLiteral("нажатие"), QStringLiteral("выключить"), QStringLiteral("импульс")});
    box->setCurrentIndex(0);
}

void TRelayEditor::ActionChange(QObject* sender)
{
    for (int i = 0; i < RelaysPerJob; ++i)
        if (RelayEditorActions[i] == sender)
            RelayEditorSeconds[i]->setEnabled(RelayEditorActions[i]->currentIndex() == ImpulseItem);
}

void TRelayEditor::ShowRelays(const TRowRelays& relays)
{
    for (int i = 0; i < RelaysPerJob; ++i) {
        const TRelaySetting& relay = relays[i];
        const int item = ItemOfAction(relay.Action);
        RelayEditorActions[i]->setCurrentIndex(item);
        if (relay.Action == ImpulseAction)
            RelayEditorSeconds[i]->setText(QString::number(Kv3Binary::Clamp(relay.Seconds, 0, MaxImpulseSeconds)));
        else if (Kv3Binary::TrimText(RelayEditorSeconds[i]->text()).isEmpty())
            RelayEditorSeconds[i]->setText(QStringLiteral("1"));
        RelayEditorSeconds[i]->setEnabled(item == ImpulseItem);
    }
}

TRowRelays TRelayEditor::ChosenRelays(int relayCount)
{
    TRowRelays relays{};
    for (int i = 0; i < relayCount && i < RelaysPerJob; ++i) {
        const int item = RelayEditorActions[i]->currentIndex();
        if (item <= 0)
            continue;
        relays[i].Action = ItemActions[item];
        if (item == ImpulseItem) {
            std::int32_t seconds = 1;
            if (!Kv3Binary::TryStrToInt(Kv3Binary::TrimText(RelayEditorSeconds[i]->text()), seconds))
                seconds = 1;
            relays[i].Seconds = Kv3Binary::Clamp(seconds, 0, MaxImpulseSeconds);
            RelayEditorSeconds[i]->setText(QString::number(relays[i].Seconds));
        }
    }
    return relays;
}

void TRelayEditor::SetRelayCount(int relayCount)
{
    for (int i = 0; i < RelaysPerJob; ++i) {
        RelayEditorLabels[i]->setVisible(i < relayCount);
        RelayEditorActions[i]->setVisible(i < relayCount);
        RelayEditorSeconds[i]->setVisible(i < relayCount);
    }
}

void TRelayEditor::UpdateLayout(int relayCount)
{
    const int buttonTop = Density.Scaled(30 * relayCount + 52);
    ApplyRelayEditorButton->move(ApplyRelayEditorButton->x(), buttonTop);
    ClearRelayEditorButton->move(ClearRelayEditorButton->x(), buttonTop);
    resize(width(), Density.Scaled(30 * relayCount + 100));
}
