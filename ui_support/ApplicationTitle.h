#pragma once

#include <QString>

// The program's title: the main window's caption and the caption of its
// message boxes. It is not made Qt's application display name, since Qt would
// then append it to the caption of every other window as well.
inline const QString ApplicationTitle = QStringLiteral("Редактор расписания KV3");
