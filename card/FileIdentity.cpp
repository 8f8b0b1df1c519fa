#include "FileIdentity.h"

#include "CardLayout.h"

#include <QCryptographicHash>

TFileIdentity IdentityOfContent(const TBytes& bytes)
{
    const QByteArrayView view(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return {true, QCryptographicHash::hash(view, QCryptographicHash::Sha256)};
}

TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest)
{
    if (!CardLayout::EntryPresent(path))
        return {};
    try {
        return IdentityOfContent(Kv3Binary::ReadFileBytes(path, largest));
    } catch (const Exception&) {
        return {true, QByteArrayLiteral("unreadable")};
    }
}
