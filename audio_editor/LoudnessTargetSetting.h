#pragma once

// "Целевая громкость": the loudness the editor evens music out to, on the
// music page and in the audio editor alike. It is the technician's choice
// for every card, so it lives in the editor's own settings, never on a card.

#include "audio_engine/AudioLoudness.h"

// The target as set last, or -16 LUFS; the true peak limit is always -1 dBTP.
TLoudnessTarget LoudnessTargetSetting();
// Keeps lufs (clamped into the range loudnorm takes, to a tenth) as the target.
void SetLoudnessTargetSetting(double lufs);
