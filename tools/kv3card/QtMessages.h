#pragma once

// Standard error belongs to kv3card's own messages, which name a file and
// what is wrong with it. Qt's notes about the platform it sets up (no
// XDG_RUNTIME_DIR in a cron job or a container) say nothing about the
// card, so they are left out; Qt's critical and fatal messages still reach
// standard error.
void KeepQtNotesOffStandardError();
