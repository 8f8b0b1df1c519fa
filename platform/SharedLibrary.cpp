#include "SharedLibrary.h"

#include <dlfcn.h>

void* OpenSharedLibrary(const char* soname, QString& failure)
{
    // Symbols stay private to their users: nothing else in the process
    // binds to them by accident.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        failure = QString::fromLocal8Bit(dlerror());
    return library;
}

void* SharedLibrarySymbol(void* library, const char* name, QString& failure)
{
    dlerror();
    void* address = dlsym(library, name);
    if (!address)
        failure = QStringLiteral("%1: %2").arg(QString::fromLatin1(name), QString::fromLocal8Bit(dlerror()));
    return address;
}
