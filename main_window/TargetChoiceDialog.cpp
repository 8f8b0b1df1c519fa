/*
 * Builds a fixed-size dialog with one check box per target, placed at absolute 96-DPI positions
 * converted through scaled. Chosen reports the checked targets. The source's box carries
 * SourceMark and is unchecked and disabled, and Chosen also skips its index.
 */
#include "TargetChoiceDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TTargetChoiceDialog::TTargetChoiceDialog(QWidget* parent, const TChoice& choice, const std::function<int(int)>& scaled)
    : QDialog(parent), Source(choice.Source)
{
    const int count = int(choice.Targets.size());
    // Room for the boxes, then the buttons and a margin below them.
    const int buttonsTop = 44 + 24 * count + 10;
    setWindowTitle(choice.Title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(scaled(360), scaled(buttonsTop + 38));
    auto place = [&scaled](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
    };

    place(new QLabel(choice.Caption, this), 14, 14, 330, 18);
    for (int target = 0; target < count; ++target) {
        const bool isSource = target == choice.Source;
        auto* box = new QCheckBox(choice.Targets[target] + (isSource ? choice.SourceMark : QString()), this);
        box->setObjectName(choice.BoxName + QString::number(target));
        box->setChecked(choice.CheckedAtFirst && !isSource);
        box->setEnabled(!isSource);
        place(box, 18, 44 + 24 * target, 300, 20);
        Boxes.push_back(box);
    }
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setDefault(true);
    place(OkButton, 170, buttonsTop, 80, 26);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setAutoDefault(false);
    place(CancelButton, 262, buttonsTop, 80, 26);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<int> TTargetChoiceDialog::Chosen() const
{
    std::vector<int> targets;
    // A box's index in Boxes is its target index, so the result comes out ascending.
    for (int target = 0; target < int(Boxes.size()); ++target)
        if (target != Source && Boxes[size_t(target)]->isChecked())
            targets.push_back(target);
    return targets;
}
