#pragma once

// What a card file held when the editor last read or wrote it, so that a
// save notices a file another program (or a second editor) changed since.
// The content itself is compared, never the metadata: on FAT a file
// rewritten in place keeps its inode, size and times, and day files always
// have one size. A file rewritten with the same bytes is no change. The
// card's files are small (a megabyte together), so their bytes are kept.

#include "device_files/BinaryPrimitives.h"

#include <QString>

struct TFileIdentity
{
    bool Present = false;
    // Something lies there that cannot be read as a file of its kind.
    bool Unreadable = false;
    TBytes Content;
    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOfContent(TBytes bytes);

// What lies at path now: absent, unreadable, or a file of up to largest
// bytes.
TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest);

// Whether path still holds what known describes.
bool StillOnDisk(const TFileIdentity& known, const QString& path, std::int64_t largest);
