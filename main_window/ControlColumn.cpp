/*
 * Creates labelled controls on a parent widget and registers each one with the layout density at
 * 96-DPI coordinates, so a later density change places it again. Controls are stacked down a
 * column by a running top that grows after every row. The free helpers fill a list with integer
 * texts and translate between a list's selection and a settings value through the range's bounds.
 */
#include "ControlColumn.h"

#include "LayoutDensity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int CaptionWidth = 210;
constexpr int ControlOffset = 220;  // from the caption's left to the control's
constexpr int ControlHeight = 22;
constexpr int LabelHeight = 16;
constexpr int CheckHeight = 20;
constexpr int LabelledRowHeight = 28;
constexpr int CheckRowHeight = 24;

} // namespace

TControlColumn::TControlColumn(TLayoutDensity& density, QWidget* parent, int left, int top)
    : Density(density), Parent(parent), Left(left), FTop(top)
{
}

void TControlColumn::AddLabelled(const QString& caption, QWidget* control, int width)
{
    // The caption stands 4 lower than its control so that their texts share
    // a line.
    auto* label = new QLabel(caption, Parent);
    // Making the control the caption's buddy lets the caption's mnemonic move focus to the
    // control.
    label->setBuddy(control);
    Density.Place(label, Left, FTop + 4, CaptionWidth, LabelHeight);
    Density.Place(control, Left + ControlOffset, FTop, width, ControlHeight);
    FTop += LabelledRowHeight;
}

QComboBox* TControlColumn::AddList(const QString& caption, const QStringList& items, int width)
{
    auto* box = new QComboBox(Parent);
    box->addItems(items);
    // With an empty items list there is no item 0, and the index stays -1.
    box->setCurrentIndex(0);
    AddLabelled(caption, box, width);
    return box;
}

QLineEdit* TControlColumn::AddEdit(const QString& caption, int width)
{
    auto* edit = new QLineEdit(Parent);
    AddLabelled(caption, edit, width);
    return edit;
}

QCheckBox* TControlColumn::AddCheck(const QString& caption, int width)
{
    auto* check = new QCheckBox(caption, Parent);
    Density.Place(check, Left, FTop, width, CheckHeight);
    FTop += CheckRowHeight;
    return check;
}

QStringList NumberItems(int first, int last)
{
    QStringList items;
    // When first is greater than last the list is empty; NumberItems(1, 3) gives "1", "2", "3".
    for (int value = first; value <= last; ++value)
        items << QString::number(value);
    return items;
}

void ShowListValue(QComboBox* box, const Kv3Binary::TSettingsRange& range, std::int32_t value)
{
    box->setCurrentIndex(Kv3Binary::SetComboValue(value, range.Min, range.Max));
}

std::int32_t ListValue(const QComboBox* box, const Kv3Binary::TSettingsRange& range)
{
    // A box with no selection (index -1) passes no text at all, so GetComboValue falls back to
    // range.Default instead of parsing an empty string.
    const std::optional<QString> selected = box->currentIndex() >= 0 ? std::optional(box->currentText())
                                                                      : std::nullopt;
    return Kv3Binary::GetComboValue(selected, range.Min, range.Max, range.Default);
}
