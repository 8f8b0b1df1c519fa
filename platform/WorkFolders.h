#pragma once

// Private work folders in the temporary directory that a killed program
// cannot leave behind for good. The owner holds a lock on its folder for as
// long as it uses it; the kernel drops the lock when the owner dies, however
// it dies, so a folder nobody locks is abandoned and the next program
// removes it. Nothing here guesses from a folder's age.

#include <QString>

class QRegularExpression;

// Makes the folder path (private to this user) and locks it. Returns the
// descriptor that holds the lock (close it after removing the folder), or -1
// with errno set; EAGAIN when another program's clean-up took the new
// folder before it was locked: try again under a new name.
int CreateLockedFolder(const QString& path);

// Opens the folder path, which must be a real folder of this user that no
// one else may enter, and holds a shared lock on it: any number of programs
// use such a folder side by side, and none removes it while another holds
// it. Returns the descriptor that holds the lock (close it when done), or -1
// with errno set; EAGAIN when a clean-up removed the folder meanwhile: look
// again; EPERM when the folder is not private to this user.
int OpenSharedFolder(const QString& path);

// Removes every folder in parent whose name matches name, that belongs to
// this user, and that no live owner locks.
void RemoveAbandonedFolders(const QString& parent, const QRegularExpression& name);
