#include "SettingsEdit.h"

#include "SettingsPage.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// Any number unique among the stack's mergeable commands.
constexpr int SettingsEditId = 1;

// What the user reads beside the control: a check box's own text, the
// caption of a list or edit box, or the tip of a control without one.
QString ControlCaption(const QWidget& control)
{
    if (const auto* check = qobject_cast<const QCheckBox*>(&control); check && !check->text().isEmpty())
        return check->text();
    if (control.parentWidget())
        for (const QLabel* label : control.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == &control)
                return label->text().remove(QLatin1Char('&'));
    return control.toolTip();
}

QString EditName(const QWidget& control)
{
    const QString caption = ControlCaption(control);
    return caption.isEmpty() ? QStringLiteral("изменение настроек")
                             : QStringLiteral("изменение «%1»").arg(caption);
}

} // namespace

TSettingsEdit::TSettingsEdit(TSettingsPage& page, QWidget& control, TSettingsState before, TSettingsState after,
                             int saveCount)
    : TPageEdit(page, EditName(control)), Settings(page), Control(control), Before(std::move(before)),
      After(std::move(after)), SaveCount(saveCount)
{
}

int TSettingsEdit::id() const
{
    return SettingsEditId;
}

bool TSettingsEdit::mergeWith(const QUndoCommand* other)
{
    const auto* next = static_cast<const TSettingsEdit*>(other);
    if (&next->Control != &Control || next->SaveCount != SaveCount)
        return false;
    After = next->After;
    // Changed back to what it was, the control holds no edit at all.
    setObsolete(After == Before);
    return true;
}

void TSettingsEdit::ShowEdit(bool after)
{
    Settings.ShowEditedState(after ? After : Before, Control);
}
