/*
 * Reads a card folder into a TCardContent without writing anything. Each file that is present goes
 * through the same CardRead rules the load uses, and any failure is raised again naming that file.
 * Day and settings files become working images, MUSIC.TXT is parsed, and the KV_MUSIC folder is
 * listed only when it is a folder.
 */
#include "CardContent.h"

#include "CardFileError.h"
#include "MusicFiles.h"

#include "device_files/DaySchedule.h"
#include "device_files/ScheduleZone.h"
#include "device_files/SettingsFile.h"

#include <QFileInfo>

using namespace Kv3Binary;

namespace CardRead {

TBytes DayImageOf(const TBytes& fileBytes)
{
    // A zone that fails CheckZoneCounts stops the read with its error, so a day the schedule page
    // could not show never reaches a comparison.
    TBytes image = NormalizeDayImage(fileBytes);
    for (int zone = 0; zone < ZoneCount; ++zone)
        CheckZoneCounts(image, zone);
    return image;
}

} // namespace CardRead

namespace {

// The file's content by read, or none when nothing lies at path.
template <class TRead>
auto ReadIfPresent(const QString& path, std::int64_t largest, TRead read) -> std::optional<decltype(read(TBytes()))>
{
    // A link to nowhere counts as present here, so it goes on to fail its read naming the path
    // instead of reading as a missing file.
    if (!CardLayout::EntryPresent(path))
        return std::nullopt;
    std::optional<decltype(read(TBytes()))> content;
    // Reading and decoding both run inside ReadNamingFile, so an Exception from either becomes an
    // ECardFileError carrying this path; largest bounds how many bytes are read.
    ReadNamingFile(path, [&] { content = read(ReadFileBytes(path, largest)); });
    return content;
}

} // namespace

TCardContent ReadCardContent(const QString& root)
{
    if (!QFileInfo(root).isDir())
        throw Exception(QStringLiteral("Корневая папка не существует"));
    TCardContent content;
    for (int day = 0; day < CardLayout::DayCount; ++day)
        content.Days[day] = ReadIfPresent(CardLayout::DayFilePath(root, day), DayImageSize, CardRead::DayImageOf);
    // The lambda writes SettingsLegacy into content as a side effect, taken from the size of the
    // bytes on the card before they are normalized.
    content.Settings = ReadIfPresent(CardLayout::SettingsFilePath(root), SettingsImageSize, [&](const TBytes& bytes) {
        content.SettingsLegacy = bytes.size() == static_cast<std::size_t>(SettingsLegacySize);
        return NormalizeSettingsImage(bytes);
    });
    content.MusicList = ReadIfPresent(CardLayout::MusicListPath(root), MusicListLargestSize,
                                      [](const TBytes& bytes) { return ParseMusicList(bytes); });
    const QString musicFolder = CardLayout::MusicFolder(root);
    if (QFileInfo(musicFolder).isDir()) {
        // A name the system's encoding cannot spell is a file all the same.
        const MusicFiles::TMusicFolderListing listing = MusicFiles::ListMusicFolder(musicFolder);
        // Undecodable names follow the decodable ones; MusicFiles stays empty of value when
        // KV_MUSIC is not a folder.
        content.MusicFiles = listing.Names + listing.Undecodable;
    }
    return content;
}
