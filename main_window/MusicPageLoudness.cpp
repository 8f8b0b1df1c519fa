// The music page's loudness: the column "Громкость" filled in the
// background for the files of KV_MUSIC, the files far from the target
// marked, and the target "Целевая громкость" kept in the editor's settings.
#include "MusicPage.h"

#include "MusicLoudness.h"

#include "audio_editor/LoudnessTargetSetting.h"
#include "card/Kv3Card.h"
#include "card/MusicFiles.h"
#include "device_files/MediaCodes.h"
#include "device_files/ValueText.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <cmath>

namespace {

// The mark of a file further than the tolerance from the target.
const QColor FarFromTarget(255, 214, 153);

} // namespace

QWidget* TMusicPage::BuildLoudnessControls()
{
    auto* box = new QWidget(MusicToolbar);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Целевая громкость:"), box);
    LoudnessTargetEdit = new QDoubleSpinBox(box);
    LoudnessTargetEdit->setObjectName(QStringLiteral("LoudnessTargetEdit"));
    LoudnessTargetEdit->setRange(QuietestLoudnessTarget, LoudestLoudnessTarget);
    LoudnessTargetEdit->setDecimals(1);
    LoudnessTargetEdit->setSingleStep(0.5);
    LoudnessTargetEdit->setSuffix(QStringLiteral(" LUFS"));
    LoudnessTargetEdit->setValue(LoudnessTargetSetting().Integrated);
    label->setBuddy(LoudnessTargetEdit);
    layout->addWidget(label);
    layout->addWidget(LoudnessTargetEdit);
    connect(LoudnessTargetEdit, &QDoubleSpinBox::valueChanged, this, &TMusicPage::LoudnessTargetEdited);

    Loudness = new TMusicLoudness(this);
    connect(Loudness, &TMusicLoudness::Measured, this, &TMusicPage::ShowLoudnessResult);
    connect(Loudness, &TMusicLoudness::ProgressChanged, this, &TMusicPage::LoudnessProgressChanged);
    return box;
}

void TMusicPage::LoudnessTargetEdited(double lufs)
{
    SetLoudnessTargetSetting(lufs);
    // The marks follow the target; nothing is measured again.
    for (auto files = LoudnessRows.cbegin(); files != LoudnessRows.cend(); ++files) {
        const auto known = LoudnessResults.constFind(files.key());
        for (int row : files.value())
            SetLoudnessCell(row, known == LoudnessResults.cend() ? nullptr : &*known);
    }
}

void TMusicPage::ShowLoudness()
{
    // The rows are the loaded card's list: its files are measured, whatever
    // folder the bar shows meanwhile.
    if (!HasControls() || !Card.Loaded())
        return;
    // The folder is listed once, and each row finds its file there whatever
    // the Latin case of its name.
    const QString folder = Card.MusicFolder();
    QHash<QString, QString> files;
    for (const QString& name : MusicFiles::MusicFilesIn(folder))
        files.insert(FileNameKey(name), name);
    LoudnessRows.clear();
    QStringList measure;
    for (int row = 1; row <= DataRowCount(); ++row) {
        const QString name = Kv3Binary::TrimText(Cell(NameColumn, row));
        const auto file = files.constFind(FileNameKey(name));
        if (name.isEmpty() || file == files.cend()
            || Kv3Binary::ParseMediaType(Cell(MediaColumn, row), Media::SdCard) != Media::SdCard) {
            SetLoudnessCell(row, nullptr);
            continue;
        }
        const QString path = JoinPath(folder, file.value());
        QList<int>& rows = LoudnessRows[path];
        if (rows.isEmpty())
            measure << path;
        rows << row;
        const auto known = LoudnessResults.constFind(path);
        SetLoudnessCell(row, known == LoudnessResults.cend() ? nullptr : &*known);
    }
    Loudness->Measure(measure);
}

void TMusicPage::ShowLoudnessResult(const TLoudnessScan::TResult& result)
{
    LoudnessResults.insert(result.File, result);
    for (int row : LoudnessRows.value(result.File))
        SetLoudnessCell(row, &result);
}

void TMusicPage::SetLoudnessCell(int row, const TLoudnessScan::TResult* result)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled);
    if (result && result->Measured) {
        const TLoudnessTarget target = LoudnessTargetSetting();
        const double away = result->Loudness.Integrated - target.Integrated;
        item->setText(LoudnessText(result->Loudness.Integrated));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QString tip = QStringLiteral("Истинный пик: ") + TruePeakText(result->Loudness.TruePeak);
        if (std::abs(away) > LoudnessTolerance) {
            item->setBackground(FarFromTarget);
            tip += QStringLiteral("\n%1 целевой (%2) на %3")
                       .arg(away > 0 ? QStringLiteral("Громче") : QStringLiteral("Тише"), LoudnessText(target.Integrated),
                            LoudnessDifferenceText(std::abs(away)));
        }
        item->setToolTip(tip);
    } else if (result) {
        item->setText(QStringLiteral("не измерено"));
        item->setToolTip(QStringLiteral("Не удалось измерить громкость: ") + result->Error);
    }
    MusicGrid->setItem(row - 1, LoudnessColumn, item);
}
