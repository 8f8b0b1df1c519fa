/*
 * Asks the user before a card loaded from one folder is written into the different folder it now
 * points at. A yes makes the card adopt that folder, and a no stops the write.
 */
#include "SaveFolderCheck.h"

#include "card/Kv3Card.h"
#include "ui_support/UserDialogs.h"

bool ConfirmSaveFolder(TKv3Card& card, TUserDialogs& dialogs, QWidget* parent)
{
    if (!card.SavesElsewhere())
        return true;
    if (!dialogs.Question(parent, QStringLiteral("Карта загружена из папки:\r\n%1\r\n\r\n"
                                                 "В строке «Папка» указана другая папка:\r\n%2\r\n\r\n"
                                                 "Записать загруженную карту в эту папку? "
                                                 "Её файлы расписания, настроек и списка музыки будут заменены.")
                                      .arg(card.LoadedRoot(), card.RootDir())))
        return false;
    card.AdoptRoot();
    return true;
}
