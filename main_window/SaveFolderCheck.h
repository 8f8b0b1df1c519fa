#pragma once

// The music pages move the card's folder to whatever the folder bar shows
// when they list the music folder, loaded or not. Every command that writes
// the card asks here first, so the card held in memory never lands on
// another card's files unasked.

class QWidget;
class TKv3Card;
class TUserDialogs;

// True when the card may be written into its current folder: it is the
// folder the card came from, or the user agreed to save there (the card
// then belongs to it). False writes nothing.
bool ConfirmSaveFolder(TKv3Card& card, TUserDialogs& dialogs, QWidget* parent);
