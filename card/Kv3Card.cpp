#include "Kv3Card.h"

#include "device_files/DaySchedule.h"
#include "device_files/ScheduleZone.h"
#include "device_files/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Kv3Binary;

namespace {

// Everything a load reads, checked before any of it replaces the card.
struct TLoadedCard
{
    std::array<TBytes, CardLayout::DayCount> Schedules;
    std::array<bool, CardLayout::DayCount> SchedulePresent{};
    TBytes SettingsData;
    bool SettingsPresent = false;
    bool SettingsLegacy = false;
    TMusicEntries MusicEntries;
};

// Runs the reading of one file and names that file when it fails.
template <class TRead>
void ReadCardFile(const QString& path, TRead read)
{
    try {
        read();
    } catch (const Exception& error) {
        throw ECardFileError(path, error.Message());
    }
}

bool PresentAndNotSkipped(const QString& path, const QStringList& treatedAsMissing)
{
    return CardLayout::EntryPresent(path) && !treatedAsMissing.contains(path);
}

} // namespace

ECardFileError::ECardFileError(const QString& path, const QString& message) : Exception(message), FPath(path)
{
}

TKv3Card::TKv3Card(QObject* parent) : QObject(parent)
{
}

void TKv3Card::SetTargetFirmware(TKv3FirmwareFormat value)
{
    FTargetFirmware = value;
    emit TargetFirmwareChanged(value);
}

void TKv3Card::Load(const QString& root, const QStringList& treatedAsMissing)
{
    if (!QFileInfo(root).isDir())
        throw Exception(QStringLiteral("Корневая папка не существует"));

    TLoadedCard card;
    for (int day = 0; day < CardLayout::DayCount; ++day) {
        const QString path = CardLayout::DayFilePath(root, day);
        card.SchedulePresent[day] = PresentAndNotSkipped(path, treatedAsMissing);
        if (!card.SchedulePresent[day]) {
            card.Schedules[day] = NewDayImage();
            continue;
        }
        ReadCardFile(path, [&] {
            card.Schedules[day] = NormalizeDayImage(ReadFileBytes(path, DayImageSize));
            // Every zone must show, or the page would be stuck on this card's
            // day with the previous card's rows.
            for (int zone = 0; zone < ZoneCount; ++zone)
                CheckZoneCounts(card.Schedules[day], zone);
        });
    }

    const QString settingsPath = CardLayout::SettingsFilePath(root);
    card.SettingsPresent = PresentAndNotSkipped(settingsPath, treatedAsMissing);
    if (card.SettingsPresent) {
        ReadCardFile(settingsPath, [&] {
            const TBytes bytes = ReadFileBytes(settingsPath, SettingsImageSize);
            card.SettingsData = NormalizeSettingsImage(bytes);
            card.SettingsLegacy = bytes.size() == static_cast<std::size_t>(SettingsLegacySize);
        });
    } else {
        card.SettingsData = NewSettingsImage();
    }

    const QString musicPath = CardLayout::MusicListPath(root);
    if (PresentAndNotSkipped(musicPath, treatedAsMissing))
        ReadCardFile(musicPath, [&] { card.MusicEntries = ReadMusicListFile(musicPath); });

    FRootDir = root;
    FLoadedRoot = root;
    FSchedules = std::move(card.Schedules);
    FSchedulePresent = card.SchedulePresent;
    FSettingsData = std::move(card.SettingsData);
    FSettingsPresent = card.SettingsPresent;
    FMusicEntries = std::move(card.MusicEntries);
    if (card.SettingsPresent)
        SetTargetFirmware(card.SettingsLegacy ? TKv3FirmwareFormat::ffFebruary2026
                                              : TKv3FirmwareFormat::ffSeptember2026);
}

void TKv3Card::MoveRoot(const QString& root)
{
    FRootDir = root;
}

bool TKv3Card::SavesElsewhere() const
{
    if (FLoadedRoot.isEmpty())
        return false;
    // The same folder however the bar spells it: "/media/card/" and
    // "/media/card" are one card.
    return QDir::cleanPath(QFileInfo(FRootDir).absoluteFilePath())
        != QDir::cleanPath(QFileInfo(FLoadedRoot).absoluteFilePath());
}

void TKv3Card::AdoptRoot()
{
    FLoadedRoot = FRootDir;
}

void TKv3Card::RequireLoaded() const
{
    if (FLoadedRoot.isEmpty())
        throw Exception(QStringLiteral("Карта не загружена: выберите папку карты кнопкой «Обзор...» и нажмите «Загрузить»"));
}

void TKv3Card::TellWhenNotDurable(const QString& warning)
{
    if (!warning.isEmpty())
        emit DurabilityUnconfirmed(warning);
}

// The file is built, and so checked, first: an image it refuses fails with
// the file format's own message and leaves no new empty folder on the card.
void TKv3Card::SaveDay(int day)
{
    RequireLoaded();
    const TBytes file = BuildDayFile(FSchedules.at(day));
    QDir().mkpath(ScheduleFolder());
    const QString warning = WriteFileBytes(DayFilePath(day), file);
    FSchedulePresent.at(day) = true;
    TellWhenNotDurable(warning);
}

void TKv3Card::SaveSettings()
{
    RequireLoaded();
    const TBytes file = BuildSettingsFile(FSettingsData, FTargetFirmware);
    QDir().mkpath(SettingsFolder());
    const QString warning = WriteFileBytes(SettingsFilePath(), file);
    FSettingsPresent = true;
    TellWhenNotDurable(warning);
}

void TKv3Card::SaveMusicList()
{
    RequireLoaded();
    TellWhenNotDurable(WriteMusicListFile(MusicListPath(), FMusicEntries));
}

void TKv3Card::SaveAll()
{
    for (int day = 0; day < CardLayout::DayCount; ++day)
        SaveDay(day);
    SaveSettings();
    SaveMusicList();
}
