// "Проверить карту": the card check on the card as the window holds it (the
// pages' edits collected into it, so what a save would write), with the
// folders it would be written to. The findings are counted after every load,
// listed on demand, and asked about by the card before "Сохранить всё" when
// any is an error; the rules themselves are the card library's.

#include "MainForm.h"

#include "CardCheckDialog.h"
#include "CardPage.h"
#include "MusicPage.h"
#include "SchedulePage.h"
#include "SettingsPage.h"

#include "audio_engine/AudioLengthEstimate.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QTabWidget>

TCardFindings TMainForm::CardFindings() const
{
    // The zone in the grid is numbered as the grid shows it, which after
    // edits is not the order the card keeps.
    return CardCheck::CheckCard(FCard, HasAudioHeaders, ScheduleTab->ShownRows());
}

QString TMainForm::FindingsNotice(const TCardFindings& findings)
{
    return findings.isEmpty() ? QString() : QStringLiteral(". Замечаний: %1").arg(findings.size());
}

void TMainForm::CheckCard()
{
    FCard.RequireLoaded();
    // A page without changes holds what the card does: it is left alone, so
    // that a check never makes a card look edited. Rows the card cannot
    // store are checked where the grid holds them, their refusal a finding.
    TShownZone shown = ScheduleTab->ShownRows();
    for (TCardPage* page : CardPages) {
        if (!page->HasUnsavedChanges())
            continue;
        if (page == static_cast<TCardPage*>(ScheduleTab))
            shown = ScheduleTab->CollectForCheck();
        else
            page->CollectIntoCard();
    }
    const TCardFindings findings = CardCheck::CheckCard(FCard, HasAudioHeaders, shown);
    SetStatus(findings.isEmpty() ? QStringLiteral("Проверка карты: замечаний нет")
                                 : QStringLiteral("Проверка карты") + FindingsNotice(findings));
    TCardCheckDialog dialog(this, findings, FCard.RootDir(), [this](int n) { return Scaled(n); });
    Dialogs.RunModal(dialog);
    if (const std::optional<TCardFinding> chosen = dialog.Chosen())
        ShowFinding(*chosen);
}

void TMainForm::ShowFinding(const TCardFinding& finding)
{
    if (finding.Day >= 0) {
        Pages->setCurrentWidget(ScheduleTab);
        ScheduleTab->ShowRow(finding.Day, finding.Zone, finding.Row);
    } else if (SamePath(finding.File, FCard.SettingsFilePath())) {
        Pages->setCurrentWidget(SettingsTab);
    } else if (SamePath(finding.File, FCard.MusicListPath())
               || SamePath(QFileInfo(finding.File).absolutePath(), FCard.MusicFolder())) {
        Pages->setCurrentWidget(MusicTab);
        MusicTab->ShowRow(finding.Row);
    }
}
