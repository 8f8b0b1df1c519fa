#pragma once

// What a drag from a file manager carries: its local files and folders.
// Pages accept a drag only when it carries what their command takes, so
// the cursor shows before the drop whether it will be taken.

#include <QStringList>

class QMimeData;

namespace FileDrop {

// The local paths the drag's URLs name, in order; none when it carries no
// URL or any URL that is not a local file (a web link, a trash entry).
QStringList LocalPaths(const QMimeData* data);

// The one local folder the drag carries, or empty.
QString SingleFolder(const QMimeData* data);
// The one local regular file the drag carries, or empty.
QString SingleFile(const QMimeData* data);

} // namespace FileDrop
