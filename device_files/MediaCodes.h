#pragma once

#include <cstdint>

// Where a schedule row's or a MUSIC.TXT entry's music plays from: the code
// the card stores for it (MediaType). Other codes are kept as read.
namespace Media {
constexpr std::int32_t None = 0;
constexpr std::int32_t SdCard = 1;  // a file in KV_MUSIC
constexpr std::int32_t Flash = 2;   // a file in the controller's own memory
constexpr std::int32_t Stop = 3;    // the row stops the music playing
} // namespace Media
