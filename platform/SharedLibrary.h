#pragma once

// Libraries the program opens when a feature first needs them instead of
// when it starts: the sound server's client and the archive reader pull in
// a dozen further libraries (codecs, a cryptography library) that a session
// editing schedules never uses, and loading them made up a large part of the
// time before the window appeared.

#include <QString>

// The library of that soname, opened once for the rest of the program's
// life; null with the loader's reason in failure when it cannot be.
void* OpenSharedLibrary(const char* soname, QString& failure);

// The address of name in library; null with the reason in failure when the
// library has no such symbol.
void* SharedLibrarySymbol(void* library, const char* name, QString& failure);

// Fills function with the symbol of its name; false when it is missing.
template <class TFunction>
bool ResolveFunction(void* library, const char* name, TFunction*& function, QString& failure)
{
    function = reinterpret_cast<TFunction*>(SharedLibrarySymbol(library, name, failure));
    return function != nullptr;
}

// The functions TApi of one such library, loaded when it is made; its user
// keeps it in a function's static so that happens on first use, once.
// resolve(library, api, failure) fills every function of api and says
// whether all were found.
template <class TApi>
class TLateLibrary
{
public:
    template <class TResolve>
    TLateLibrary(const char* soname, TResolve resolve)
    {
        void* library = OpenSharedLibrary(soname, FError);
        FLoaded = library && resolve(library, FApi, FError);
    }

    // Null when the library or one of its functions could not be loaded.
    const TApi* Api() const { return FLoaded ? &FApi : nullptr; }
    // Why it could not.
    QString Error() const { return FError; }

private:
    TApi FApi;
    QString FError;
    bool FLoaded = false;
};
