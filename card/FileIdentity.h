#pragma once

// What a card file held when the editor last read or wrote it, so that a
// save notices a file another program (or a second editor) changed since.
// Unchanged metadata (device, inode, size, modification and change times)
// means an unchanged file, which spares reading the card again at every
// save; changed metadata is checked against the content, since a file
// rewritten with the same bytes is no change. The card's files are small (a
// megabyte together), so their bytes themselves are kept.

#include "device_files/BinaryPrimitives.h"

#include <QString>
#include <optional>

struct TFileStamp
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

struct TFileIdentity
{
    bool Present = false;
    // Something lies there that cannot be read as a file of its kind.
    bool Unreadable = false;
    TBytes Content;
    // The metadata seen just before the content was read or just after it
    // was written; none when it could not be had.
    std::optional<TFileStamp> Stamp;
};

// The metadata of what lies at path (through its links), or none.
std::optional<TFileStamp> StampOf(const QString& path);

TFileIdentity IdentityOfContent(TBytes bytes, std::optional<TFileStamp> stamp);

// What lies at path now: absent, unreadable, or a file of up to largest
// bytes.
TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest);

// Whether path still holds what known describes.
bool StillOnDisk(const TFileIdentity& known, const QString& path, std::int64_t largest);
