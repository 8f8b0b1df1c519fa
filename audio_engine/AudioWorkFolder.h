#pragma once

#include <QString>

// A private work folder "kv3-{GUID}" in the temporary directory, locked for
// as long as this object lives and removed with it when empty. Making one
// first removes the folders that killed programs left behind.
class TAudioWorkFolder
{
public:
    // Raises the system's error when the folder cannot be made.
    TAudioWorkFolder();
    TAudioWorkFolder(const TAudioWorkFolder&) = delete;
    TAudioWorkFolder& operator=(const TAudioWorkFolder&) = delete;
    ~TAudioWorkFolder();

    const QString& Path() const { return FPath; }
    // The full path of name inside the folder.
    QString FilePath(const QString& name) const;

private:
    QString FPath;
    int FLock = -1;
};
