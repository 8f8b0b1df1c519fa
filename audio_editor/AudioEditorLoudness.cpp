// "Выровнять громкость": the fragment brought to the loudness target of the
// editor's settings. Ticked, the preview is measured and rendered evened
// out and that render is what is heard, so that what is heard is what is
// saved; unticked, preview and save are exactly as without it.
#include "AudioEditor.h"

#include "ElidedLabel.h"
#include "LoudnessTargetSetting.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>

void TAudioEditor::BuildLoudnessControl()
{
    FEvenLoudness = new QCheckBox(QStringLiteral("Выровнять громкость"), FContent);
    FEvenLoudness->setObjectName(QStringLiteral("AudioEvenLoudness"));
    FEvenLoudness->setToolTip(QStringLiteral("Привести фрагмент к целевой громкости "
                                             "(«Целевая громкость» на странице «Музыка»)"));
    connect(FEvenLoudness, &QCheckBox::toggled, this, [this] { Command(&TAudioEditor::EvenLoudnessToggled); });
}

void TAudioEditor::LayoutLoudnessControl(const QRect& row)
{
    const int width = FEvenLoudness->sizeHint().width();
    const int gap = row.height() / 2;
    FEvenLoudness->setGeometry(row.left(), row.top(), width, row.height());
    FLengthLabel->setGeometry(row.adjusted(width + gap, 0, 0, 0));
}

void TAudioEditor::EvenLoudnessToggled()
{
    // What plays, or is being prepared to play, was rendered for the other
    // state of the box.
    if (FPlaying || FDoc->Operation() == aoPreview)
        StopButtonClick();
}

void TAudioEditor::ApplyLoudnessTarget()
{
    FDoc->SetLoudnessTarget(FEvenLoudness->isChecked() ? std::optional<TLoudnessTarget>(LoudnessTargetSetting())
                                                       : std::nullopt);
}

int64_t TAudioEditor::EvenedPreviewMs() const
{
    return FramesToMs(QFileInfo(FDoc->PreviewFile()).size() / PcmBytesPerFrame);
}

void TAudioEditor::PlayEvenedPreview()
{
    // The render holds the fragment with its fades: played whole, from its
    // first frame, which is the fragment's start.
    FPlayback->Play(FDoc->PreviewFile(), 0, EvenedPreviewMs(), 0, 0, FLoopButton->isChecked());
    FEvenedPreview = true;
    FPlayOrigin = 0;
}
