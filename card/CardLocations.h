#pragma once

// Where the editor looks for a card when nobody named one: the folder it
// was started from when that is a card (the program carried on the card),
// a mounted removable card, or the card folder used last time.

#include <QString>
#include <QStringList>

namespace CardLocations {

// A folder holds a card when any of the card's own names lies in it,
// whatever its letter case.
bool LooksLikeCard(const QString& folder);

// Of the given mount points, those holding a card, in their order.
QStringList CardsAmong(const QStringList& mountPoints);

// The mount points of the removable volumes that hold a card now.
QStringList MountedCards();

// The folder to start with: the one named on the command line; else the
// program's own folder when it holds a card; else the first mounted card;
// else the folder used last time while it still exists; else none (empty).
QString StartFolder(const QString& commandLineFolder, const QString& programFolder,
                    const QStringList& mountedCards, const QString& rememberedFolder);

// The card folder loaded last, kept in the user's settings.
QString RememberedCardFolder();
void RememberCardFolder(const QString& folder);

} // namespace CardLocations
