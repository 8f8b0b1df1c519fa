#pragma once

// The dialog of "Проверить карту": the card check's findings as a list, one
// line each, errors and warnings marked. Activating a finding (a double
// click, or Enter) chooses it and closes the dialog; the window then shows
// where it is.

#include "card/CardCheck.h"

#include <QDialog>
#include <functional>
#include <optional>

class QListWidget;

class TCardCheckDialog : public QDialog
{
    Q_OBJECT

public:
    // root is the card's folder the findings' files are shown relative to;
    // scaled converts 96-DPI lengths.
    TCardCheckDialog(QWidget* parent, const TCardFindings& findings, const QString& root,
                     const std::function<int(int)>& scaled);

    // The finding chosen, none when the dialog was closed without one.
    std::optional<TCardFinding> Chosen() const { return FChosen; }

private:
    TCardFindings Findings;
    QListWidget* FindingsList = nullptr;
    std::optional<TCardFinding> FChosen;
};
