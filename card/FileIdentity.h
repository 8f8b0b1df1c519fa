#pragma once

// What a card file held when the editor last read or wrote it, so that a
// save notices a file another program (or a second editor) changed since.
// The content is compared, not the modification time: FAT keeps times to
// two seconds, and a file rewritten with the same bytes is no change. The
// card's files are small (a megabyte together), so the bytes themselves are
// kept: cheaper than hashing them at every load.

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

TFileIdentity IdentityOfContent(const TBytes& bytes);

// What lies at path now: absent, unreadable, or a file of up to largest
// bytes.
TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest);
