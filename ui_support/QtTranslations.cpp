/*
 * Loads Qt's Russian qtbase catalogue from Qt's translations folder, keeping the translator only
 * when it loaded.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstallRussianQtTranslations(QCoreApplication& application)
{
    // The application owns it as parent, so it lives as long as the installed translation.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
