#pragma once

// The music preview: one file of the music folder played whole, in the
// background, through the media-control service under one fixed alias. At
// most one preview plays; starting one closes the one before.

#include <QString>

class TMediaControl;

class TMusicPreview
{
public:
    explicit TMusicPreview(TMediaControl& device) : Device(device) {}

    // Plays path from its start. Raises "MCI open: …" or "MCI play: …" with
    // the service's reason; nothing stays open after a failure.
    void Play(const QString& path);
    // Stops and releases the device; harmless when nothing is open.
    void Close();

private:
    TMediaControl& Device;
};
