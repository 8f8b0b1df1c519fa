// The root folder workspace: where each file of a card lies, loading all of
// them in one step, saving all of them in one step, and the firmware target.

#include "MainForm.h"
#include "card/PathText.h"

#include "device_files/SettingsFile.h"
#include "device_files/ValueText.h"
#include "platform/Exception.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// A card copied flat (files directly in the root, no sub-folder) is read and
// written flat; the rule is asked anew for every path so a folder created
// later is used from then on.
QString SubFolderOrFlat(const QString& root, const QString& subFolder, const QString& marker)
{
    const QString sub = JoinPath(root, subFolder);
    if (!QFileInfo(sub).isDir() && QFileInfo::exists(JoinPath(root, marker)))
        return root;
    return sub;
}

QString ScheduleFolderOf(const QString& root)
{
    return SubFolderOrFlat(root, QStringLiteral("KV_SCHED"), QStringLiteral("DAY0.BIN"));
}

QString SettingsFolderOf(const QString& root)
{
    return SubFolderOrFlat(root, QStringLiteral("KV_SETNG"), QStringLiteral("STNG.BIN"));
}

QString DayFileName(int day)
{
    return QStringLiteral("DAY%1.BIN").arg(day);
}

// Everything a load reads, checked before any of it replaces the workspace.
struct TLoadedCard
{
    std::array<TBytes, DayCount> Schedules;
    std::array<bool, DayCount> SchedulePresent{};
    TBytes SettingsData;
    bool SettingsPresent = false;
    bool SettingsLegacy = false;
    TMusicEntries MusicEntries;
};

void LoadSchedules(const QString& root, TLoadedCard& card)
{
    using namespace Kv3Binary;
    for (int day = 0; day < DayCount; ++day) {
        const QString path = JoinPath(ScheduleFolderOf(root), DayFileName(day));
        card.SchedulePresent[day] = QFileInfo::exists(path);
        card.Schedules[day] = card.SchedulePresent[day] ? NormalizeDayImage(ReadFileBytes(path)) : NewDayImage();
    }
}

void LoadSettings(const QString& root, TLoadedCard& card)
{
    using namespace Kv3Binary;
    const QString path = JoinPath(SettingsFolderOf(root), QStringLiteral("STNG.BIN"));
    card.SettingsPresent = QFileInfo::exists(path);
    if (card.SettingsPresent) {
        const TBytes bytes = ReadFileBytes(path);
        card.SettingsData = NormalizeSettingsImage(bytes);
        card.SettingsLegacy = bytes.size() == static_cast<std::size_t>(SettingsLegacySize);
    } else {
        card.SettingsData = NewSettingsImage();
    }
}

} // namespace

QString TMainForm::ScheduleFolder() const
{
    return ScheduleFolderOf(RootDir);
}

QString TMainForm::SettingsFolder() const
{
    return SettingsFolderOf(RootDir);
}

QString TMainForm::DayFilePath(int day) const
{
    return JoinPath(ScheduleFolder(), DayFileName(day));
}

QString TMainForm::SettingsFilePath() const
{
    return JoinPath(SettingsFolder(), QStringLiteral("STNG.BIN"));
}

QString TMainForm::MusicListPath() const
{
    return JoinPath(RootDir, QStringLiteral("MUSIC.TXT"));
}

void TMainForm::LoadAll()
{
    QString root = WithoutTrailingDelimiter(Kv3Binary::TrimText(RootEdit->text()));
    if (root.isEmpty())
        root = ProgramFolder;
    if (!QFileInfo(root).isDir())
        throw Exception(QStringLiteral("Корневая папка не существует"));

    // Every file is read and checked before anything is replaced: a card that
    // fails part-way must not leave a mix of two cards that a later save
    // would write out. The zone the grid is about to show is decoded too, so
    // the grid cannot stay on rows of the previous card.
    TLoadedCard card;
    LoadSchedules(root, card);
    LoadSettings(root, card);
    card.MusicEntries = Kv3Binary::ReadMusicListFile(JoinPath(root, QStringLiteral("MUSIC.TXT")));
    const int day = DayCombo->currentIndex();
    const int zone = ZoneCombo->currentIndex();
    if (day >= 0 && zone >= 0)
        Kv3Binary::DecodeZone(card.Schedules[day], zone);

    RootDir = root;
    Schedules = std::move(card.Schedules);
    SchedulePresent = card.SchedulePresent;
    SettingsData = std::move(card.SettingsData);
    SettingsPresent = card.SettingsPresent;
    if (card.SettingsPresent)
        SetTargetFirmware(card.SettingsLegacy ? TKv3FirmwareFormat::ffFebruary2026
                                              : TKv3FirmwareFormat::ffSeptember2026);
    MusicEntries = std::move(card.MusicEntries);

    ShowZone();
    SetStatus(QStringLiteral("Загружено из ") + RootDir);
}

void TMainForm::SetTargetFirmware(TKv3FirmwareFormat value)
{
    TargetFirmware = value;
    const bool current = value == TKv3FirmwareFormat::ffSeptember2026;
    FirmwareLegacyItem->setChecked(!current);
    FirmwareCurrentItem->setChecked(current);
    // The legacy layout has no room for the internet, RS-485 and NTP settings.
    for (QWidget* control : std::initializer_list<QWidget*>{CbInternetEnabled, CbInternetSettingsEnabled,
                                                             Rs485Combo, EdNtp1, EdNtp2})
        if (control)
            control->setEnabled(current);
}

void TMainForm::FirmwareItemClick(QAction* sender)
{
    SetTargetFirmware(sender == FirmwareLegacyItem ? TKv3FirmwareFormat::ffFebruary2026
                                                   : TKv3FirmwareFormat::ffSeptember2026);
    SetStatus(QStringLiteral("Формат сохранения BIN: ") + sender->text());
}

void TMainForm::SaveAll()
{
    using namespace Kv3Binary;
    CommitZone();
    QDir().mkpath(ScheduleFolder());
    for (int day = 0; day < DayCount; ++day)
        WriteFileBytes(DayFilePath(day), BuildDayFile(Schedules[day]));
    QDir().mkpath(SettingsFolder());
    WriteFileBytes(SettingsFilePath(), BuildSettingsFile(SettingsData, TargetFirmware));
    WriteMusicListFile(MusicListPath(), MusicEntries);
    SetStatus(QStringLiteral("Сохранены расписания, настройки и список музыки"));
}
