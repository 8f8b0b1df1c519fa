// The music list to JSON and back.

#include "MusicJson.h"

#include "JsonInput.h"

#include "device_files/MusicName.h"

namespace Kv3Card {

// Entries keep their list order, and each object writes "media" before "name".
TJsonNode MusicListToJson(const TMusicEntries& entries)
{
    TJsonNode list = TJsonNode::Array();
    for (const TMusicEntry& entry : entries)
        list.Append(TJsonNode::Object().Add("media", entry.MediaType).Add("name", entry.FileName));
    return list;
}

TMusicEntries MusicListFromJson(const QJsonValue& document)
{
    // The root must be an array, so item paths start at "[0]".
    const QJsonArray list = RequireArray(document, QString());
    TMusicEntries entries;
    for (int i = 0; i < list.size(); ++i) {
        const QString path = ItemPath(QString(), i);
        const QJsonObject object = RequireObject(list[i], path);
        // A missing "media" or "name" comes back from value() as Undefined, which RequireInt or
        // RequireString refuses.
        RefuseUnknownMembers(object, path, {"media", "name"});
        TMusicEntry entry;
        // Media is one byte, 0..255.
        entry.MediaType = RequireInt(object.value("media"), MemberPath(path, "media"), 0, 255);
        entry.FileName = RequireString(object.value("name"), MemberPath(path, "name"));
        // A non-empty problem text refuses the name, with that text as the reason.
        const QString problem = Kv3Binary::MusicNameProblem(entry.FileName);
        if (!problem.isEmpty())
            RefuseValue(MemberPath(path, "name"), problem);
        entries.push_back(entry);
    }
    return entries;
}

} // namespace Kv3Card
