/*
 * Snapshots and restores the value controls that are direct children of a panel. Reading and
 * showing both walk the same filtered child list in the same order, so values line up with
 * controls by position alone. Lists and check boxes share one integer sequence, and edit boxes
 * fill a separate text list.
 */
#include "ControlValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

QList<QWidget*> ValueControls(const QWidget& panel)
{
    QList<QWidget*> controls;
    // Only direct children count, so controls inside a nested panel are left to that panel's own
    // snapshot.
    for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QComboBox*>(child) || qobject_cast<QCheckBox*>(child) || qobject_cast<QLineEdit*>(child))
            controls << child;
    return controls;
}

} // namespace

TControlValues ReadControlValues(const QWidget& panel)
{
    TControlValues values;
    for (QWidget* control : ValueControls(panel)) {
        if (auto* box = qobject_cast<QComboBox*>(control))
            values.Choices.push_back(box->currentIndex());
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            values.Choices.push_back(check->isChecked());
        else
            values.Texts << static_cast<QLineEdit*>(control)->text();
    }
    return values;
}

void ShowControlValues(QWidget& panel, const TControlValues& values)
{
    std::size_t choice = 0;
    qsizetype text = 0;
    // The values must come from a panel with the same controls in the same order; Choices.at
    // throws when the choices run short.
    for (QWidget* control : ValueControls(panel)) {
        if (auto* box = qobject_cast<QComboBox*>(control))
            box->setCurrentIndex(values.Choices.at(choice++));
        else if (auto* check = qobject_cast<QCheckBox*>(control))
            check->setChecked(values.Choices.at(choice++) != 0);
        else
            static_cast<QLineEdit*>(control)->setText(values.Texts.at(text++));
    }
}
