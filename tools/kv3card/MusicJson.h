#pragma once

// MUSIC.TXT as JSON, [{"media": n, "name": "..."}], and back.

#include "JsonText.h"

#include "device_files/MusicList.h"

#include <QJsonValue>

namespace Kv3Card {

TJsonNode MusicListToJson(const TMusicEntries& entries);

// Raises with the place in the document for anything the list cannot hold.
TMusicEntries MusicListFromJson(const QJsonValue& document);

} // namespace Kv3Card
