#pragma once

// Error codes of the media-control layer that plays music previews, and the
// user-readable text of each. 0 means success.

#include <QString>
#include <optional>

enum TMediaControlError : int {
    mceNone = 0,
    mceCannotOpenFile = 1,      // the file is missing or cannot be read
    mceUnsupportedFormat = 2,   // no decoder for the file's format
    mceDeviceBusy = 3,          // the sound device is in use
    mceDeviceUnavailable = 4,   // no sound device or sound server
    mcePlaybackFailed = 5,      // decoding or output stopped part-way
    mceUnknownCommand = 6,      // not one of the command strings the service knows
    mceDeviceNotOpen = 7,       // no device is open under the command's alias
    mceAliasInUse = 8,          // a device is already open under the alias
    mceInvalidPath = 9,         // the open command's path cannot name the chosen file
    mcePlayerUnavailable = 10,  // the player program could not be made ready
    mceServerSilent = 11,       // the sound server did not answer in time
};

// The text of a known code; nothing for 0 or an unknown code.
std::optional<QString> MediaControlErrorText(int code);
