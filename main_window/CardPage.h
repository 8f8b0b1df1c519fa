#pragma once

// What the main window asks of each page that shows a part of the card
// (schedule, settings, music): the window loops over its pages for a load,
// "Сохранить всё", the question before unsaved changes are dropped, and
// the layout, instead of naming each page. Each page also has a signal
// ContentChanged, sent whenever what HasUnsavedChanges answers may have
// changed (an edit, a load, a save), for the window's unsaved mark.

#include <QStringList>

class TCardPage
{
public:
    virtual ~TCardPage() = default;

    // The card's content into the page's controls (after a load).
    virtual void ShowCard() = 0;
    // The controls into the card, before the card is saved; raises, leaving
    // the card's part as it was, when the controls hold what the card
    // cannot take.
    virtual void CollectIntoCard() = 0;
    // The page or the card's part of it holds changes not on the card.
    virtual bool HasUnsavedChanges() const = 0;
    // What holds such changes, as the one question before they are dropped
    // lists them ("настройки"); none when nothing.
    virtual QStringList UnsavedParts() const = 0;
    // The page's controls laid out at the current density.
    virtual void UpdateLayout() = 0;
};
