#pragma once

// What a card folder holds, read without changing anything on it: the day
// and settings images, the music list as MUSIC.TXT has it, and the names of
// the music files. kv3card diff compares two of these, and the editor a
// backup with the card. Each file is read by the load's own rules
// (CardRead, which TKv3Card::Load uses too), so a file the editor refuses is
// refused here with the same message.

#include "CardLayout.h"

#include "device_files/MusicList.h"

#include <QStringList>
#include <array>
#include <optional>

struct TCardContent
{
    // Working images; none where the card has no such file.
    std::array<std::optional<TBytes>, CardLayout::DayCount> Days;
    std::optional<TBytes> Settings;
    // STNG.BIN is in the FW12.02.2026 layout.
    bool SettingsLegacy = false;
    // None where the card has no MUSIC.TXT.
    std::optional<TMusicEntries> MusicList;
    // The music files of KV_MUSIC; none where the card has no KV_MUSIC
    // folder (a backup holds no music).
    std::optional<QStringList> MusicFiles;
};

// Raises "Корневая папка не существует" for a root that is not a folder and
// ECardFileError for the first file that cannot be read or is not valid.
TCardContent ReadCardContent(const QString& root);

namespace CardRead {

// The working image of a day file's bytes; every zone must decode, or the
// schedule page could not show the day.
TBytes DayImageOf(const TBytes& fileBytes);

} // namespace CardRead
