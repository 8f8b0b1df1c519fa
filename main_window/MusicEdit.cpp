/*
 * Undo and redo hand the page the shared entries from before or after this edit, with the row to
 * select.
 */
#include "MusicEdit.h"

#include "MusicPage.h"

TMusicEdit::TMusicEdit(TMusicPage& page, const QString& name, TSharedMusicEntries before, TSharedMusicEntries after,
                       int row)
    : TPageEdit(page, name), Music(page), Before(std::move(before)), After(std::move(after)), Row(row)
{
}

void TMusicEdit::ShowEdit(bool after)
{
    Music.ShowEditedEntries(after ? After : Before, Row);
}
