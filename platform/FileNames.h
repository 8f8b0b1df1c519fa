#pragma once

// How the editor compares file names: the controller's FAT card ignores the
// case of the Latin letters A-Z and of nothing else, so two names are the
// same file when they differ only there. Every comparison of card file
// names goes through here.

#include <QString>
#include <QStringList>

// name with A-Z lower-cased and every other character kept: a key for sets
// and maps of file names.
QString FileNameKey(const QString& name);

bool SameFileName(const QString& a, const QString& b);

// Every list of music file names the editor shows is in this one order.
void SortFileNames(QStringList& names);
