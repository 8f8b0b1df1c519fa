#pragma once

// The environment that preloads a library of the tests' into a program
// started from a test, so that it acts from the program's first moments.

#include <QProcessEnvironment>

inline QProcessEnvironment WithPreloadedLibrary(const QString& library)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), library);
    // The sanitizer build wants its runtime first among the libraries.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    return environment;
}
