#pragma once

// What a card file held when the editor last read or wrote it, so that a
// save notices a file another program (or a second editor) changed since.
// The content is compared, not the modification time: FAT keeps times to
// two seconds, and a file rewritten with the same bytes is no change.

#include "device_files/BinaryPrimitives.h"

#include <QByteArray>
#include <QString>

struct TFileIdentity
{
    bool Present = false;
    // A hash of the content; a fixed mark for an entry that is there but
    // cannot be read as a file.
    QByteArray Content;
    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOfContent(const TBytes& bytes);

// What lies at path now; absent, or a file of up to largest bytes read.
TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest);
