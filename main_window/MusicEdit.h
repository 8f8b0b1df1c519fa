#pragma once

// One edit of the music list on the undo stack (rows deleted, the folder
// scanned in): the list's entries before and after it. Consecutive edits
// share the entries between them, so a history holds one list per edit.

#include "PageEdit.h"

#include "device_files/MusicList.h"

#include <memory>

class TMusicPage;

using TSharedMusicEntries = std::shared_ptr<const TMusicEntries>;

class TMusicEdit : public TPageEdit
{
public:
    // row is the grid row (from 1) the edit was made in, selected when it is
    // undone or redone.
    TMusicEdit(TMusicPage& page, const QString& name, TSharedMusicEntries before, TSharedMusicEntries after, int row);

protected:
    void ShowEdit(bool after) override;

private:
    TMusicPage& Music;
    TSharedMusicEntries Before;
    TSharedMusicEntries After;
    int Row;
};
