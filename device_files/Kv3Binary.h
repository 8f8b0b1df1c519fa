#pragma once

// The device-file module: every format of the controller's memory card.

#include "BinaryPrimitives.h"
#include "Cp866.h"
#include "DayFile.h"
#include "DaySchedule.h"
#include "MusicList.h"
#include "MusicName.h"
#include "ScheduleZone.h"
#include "SettingsFields.h"
#include "SettingsFile.h"
#include "ValueText.h"
