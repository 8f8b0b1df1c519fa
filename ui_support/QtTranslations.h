#pragma once

class QCoreApplication;

// Loads Qt's own Russian texts (standard buttons "Да"/"Нет", the file and
// folder dialogs), so the whole interface speaks Russian like the
// controller. Without Debian's translation files the standard texts stay
// English and nothing else changes.
void InstallRussianQtTranslations(QCoreApplication& application);
