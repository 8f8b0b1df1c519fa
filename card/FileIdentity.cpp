#include "FileIdentity.h"

#include "CardLayout.h"

TFileIdentity IdentityOfContent(const TBytes& bytes)
{
    return {true, false, bytes};
}

TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest)
{
    if (!CardLayout::EntryPresent(path))
        return {};
    try {
        return IdentityOfContent(Kv3Binary::ReadFileBytes(path, largest));
    } catch (const Exception&) {
        return {true, true, {}};
    }
}
