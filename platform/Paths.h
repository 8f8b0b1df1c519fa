#pragma once

// Paths as the editor joins and compares them: joined with exactly one
// delimiter, kept without a trailing one, and told apart the way the card
// tells names apart.

#include <QString>

QString JoinPath(const QString& folder, const QString& name);

QString WithoutTrailingDelimiter(QString path);

// Two paths are one when they are spelt alike but for the case of A-Z, as on
// a FAT card, or when they lead to the same file or folder.
bool SamePath(const QString& a, const QString& b);
