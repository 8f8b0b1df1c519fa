// Day files to JSON and back. Rows are written in the order DecodeZone gives
// them and rebuilt with EncodeZone, so a dump builds back to the same payload.

#include "DayJson.h"

#include "CardValues.h"
#include "JsonInput.h"

#include "device_files/DayFile.h"
#include "device_files/DaySchedule.h"
#include "device_files/MusicName.h"
#include "device_files/ScheduleZone.h"

#include <QRegularExpression>

namespace Kv3Card {

using namespace Kv3Binary;

namespace {

QString TwoDigits(int value)
{
    return QString("%1").arg(value, 2, 10, QChar('0'));
}

// The time is always written with seconds, and the music and media are always written, even when
// empty or 0, so JobFromJson reads every field back as it was; each relay becomes an [action,
// seconds] pair.
TJsonNode JobToJson(const TScheduleJob& job)
{
    TJsonNode relays = TJsonNode::Array();
    for (const TRelaySetting& relay : job.Relays)
        relays.Append(TJsonNode::Array().Append(relay.Action).Append(relay.Seconds));
    return TJsonNode::Object()
        .Add("time", TwoDigits(job.Hour) + ':' + TwoDigits(job.Minute) + ':' + TwoDigits(job.Second))
        .Add("music", job.Music)
        .Add("media", job.MediaType)
        .Add("relays", relays);
}

void ReadTime(const QJsonValue& value, const QString& path, TScheduleJob& job)
{
    // Exactly two digits per part, with the seconds optional: "07:45" gives 7, 45 and 0, while
    // "7:45" is refused.
    static const QRegularExpression pattern("^([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?$");
    const QRegularExpressionMatch match = pattern.match(RequireString(value, path));
    if (!match.hasMatch())
        RefuseValue(path, "expected \"hh:mm:ss\"");
    job.Hour = match.captured(1).toInt();
    job.Minute = match.captured(2).toInt();
    job.Second = match.captured(3).toInt();  // 0 when the seconds are left out
    // The pattern lets each part reach 99, so the ranges are checked here: "24:00" matches but is
    // refused.
    if (job.Hour > 23 || job.Minute > 59 || job.Second > 59)
        RefuseValue(path, "\"" + value.toString() + "\" is not a time of day");
}

TScheduleJob JobFromJson(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = RequireObject(value, path);
    // Unknown members are refused, so a misspelt key is reported instead of being quietly dropped.
    RefuseUnknownMembers(object, path, {"time", "music", "media", "relays"});
    TScheduleJob job;
    ReadTime(object.value("time"), MemberPath(path, "time"), job);
    if (object.contains("music")) {
        job.Music = RequireString(object.value("music"), MemberPath(path, "music"));
        const QString problem = MusicNameProblem(job.Music);
        if (!problem.isEmpty())
            RefuseValue(MemberPath(path, "music"), problem);
    }
    // A named file is played from the card unless the media says otherwise.
    // Any byte is taken: validation leaves the media byte alone, so a file
    // may hold a code the editor never writes, and its dump must build back.
    job.MediaType = object.contains("media") ? RequireInt(object.value("media"), MemberPath(path, "media"), 0, 255)
                                             : (job.Music.isEmpty() ? 0 : 1);
    if (object.contains("relays")) {
        const QString relaysPath = MemberPath(path, "relays");
        // When "relays" is given, each of the RelaysPerJob slots is read as a two-item array of an
        // action from 0 to 7 and seconds from 0 to MaxImpulseSeconds; when it is left out, the job
        // keeps its default relays.
        const QJsonArray relays = RequireArray(object.value("relays"), relaysPath, RelaysPerJob);
        for (int r = 0; r < RelaysPerJob; ++r) {
            const QString relayPath = ItemPath(relaysPath, r);
            const QJsonArray pair = RequireArray(relays[r], relayPath, 2);
            job.Relays[r].Action = RequireInt(pair[0], ItemPath(relayPath, 0), 0, 7);
            job.Relays[r].Seconds = RequireInt(pair[1], ItemPath(relayPath, 1), 0, MaxImpulseSeconds);
        }
    }
    return job;
}

TScheduleItem RowFromJson(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = RequireObject(value, path);
    RefuseUnknownMembers(object, path, {"lesson", "start", "end"});
    TScheduleItem item;
    // Whether a row is a lesson follows from "end" alone; "lesson" is optional and only
    // cross-checked, so {"lesson": true} without "end" is refused with "a lesson needs an end".
    item.IsLesson = object.contains("end");
    if (object.contains("lesson") && RequireBool(object.value("lesson"), MemberPath(path, "lesson")) != item.IsLesson)
        RefuseValue(path, item.IsLesson ? "a single event has no \"end\"" : "a lesson needs an \"end\"");
    item.StartJob = JobFromJson(object.value("start"), MemberPath(path, "start"));
    if (item.IsLesson)
        item.EndJob = JobFromJson(object.value("end"), MemberPath(path, "end"));
    return item;
}

} // namespace

TJsonNode DayFileToJson(const TBytes& fileBytes)
{
    // Either form of the file is brought to the image layout before decoding; "form" then records
    // which one was read, and it is "image" only when the size equals DayImageSize.
    const TBytes image = NormalizeDayImage(fileBytes);
    TJsonNode zones = TJsonNode::Array();
    // Zones are numbered from 1 in the JSON and from 0 in DecodeZone; DayFileFromJson subtracts
    // the 1 again.
    for (int zone = 0; zone < ZoneCount; ++zone) {
        TJsonNode rows = TJsonNode::Array();
        for (const TScheduleItem& item : DecodeZone(image, zone)) {
            // A lesson row carries "end" and a single event has none, which RowFromJson relies on
            // to tell the two kinds apart.
            TJsonNode row = TJsonNode::Object().Add("lesson", item.IsLesson).Add("start", JobToJson(item.StartJob));
            if (item.IsLesson)
                row.Add("end", JobToJson(item.EndJob));
            rows.Append(row);
        }
        zones.Append(TJsonNode::Object().Add("zone", zone + 1).Add("rows", rows));
    }
    return TJsonNode::Object()
        .Add("form", fileBytes.size() == static_cast<std::size_t>(DayImageSize) ? "image" : "plain")
        .Add("stamp", SaveStampText(image, 0))
        .Add("zones", zones);
}

TBytes DayFileFromJson(const QJsonValue& document)
{
    const QJsonObject object = RequireObject(document, QString());
    // "form" and "stamp" come with every dump; a new file gets its own.
    RefuseUnknownMembers(object, QString(), {"form", "stamp", "zones"});
    TBytes image = NewDayImage();
    StampSaveTime(image, 0);
    RestampDayImage(image);  // a day without zones is never restamped by EncodeZone
    const QJsonArray zones = RequireArray(object.value("zones"), "zones");
    // seen[] catches a zone listed twice; the range check on the number keeps number − 1 within
    // it, e.g. zone 1 marks seen[0].
    bool seen[ZoneCount] = {};
    // Zones may be listed in any order, and a zone left out keeps what NewDayImage gives it.
    for (int i = 0; i < zones.size(); ++i) {
        const QString zonePath = ItemPath("zones", i);
        const QJsonObject zone = RequireObject(zones[i], zonePath);
        RefuseUnknownMembers(zone, zonePath, {"zone", "rows"});
        const int number = RequireInt(zone.value("zone"), MemberPath(zonePath, "zone"), 1, ZoneCount);
        if (seen[number - 1])
            RefuseValue(MemberPath(zonePath, "zone"), QString("zone %1 is given twice").arg(number));
        seen[number - 1] = true;
        const QString rowsPath = MemberPath(zonePath, "rows");
        const QJsonArray rows = RequireArray(zone.value("rows"), rowsPath);
        TScheduleItems items;
        // Rows are kept in document order, and EncodeZone receives them as given.
        for (int j = 0; j < rows.size(); ++j)
            items.push_back(RowFromJson(rows[j], ItemPath(rowsPath, j)));
        // EncodeZone's format errors are reported at the zone's path, so the message names the
        // zone in the document.
        try {
            EncodeZone(image, number - 1, items);
        } catch (const EKv3FormatError& e) {
            RefuseValue(zonePath, e.Message());
        }
    }
    return BuildDayFile(image);
}

} // namespace Kv3Card
