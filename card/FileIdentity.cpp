/*
 * Records what lies at a path for a save to compare: absent, unreadable with no bytes, or present
 * with the bytes read.
 */
#include "FileIdentity.h"

#include "CardLayout.h"

TFileIdentity IdentityOfContent(TBytes bytes)
{
    return {true, false, std::move(bytes)};
}

TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest)
{
    if (!CardLayout::EntryPresent(path))
        return {};
    try {
        return IdentityOfContent(Kv3Binary::ReadFileBytes(path, largest));
    } catch (const Exception&) {
        // A failed read still counts as present, so a file that turned unreadable differs from one
        // that vanished.
        return {true, true, {}};
    }
}

bool StillOnDisk(const TFileIdentity& known, const QString& path, std::int64_t largest)
{
    return IdentityOnDisk(path, largest) == known;
}
