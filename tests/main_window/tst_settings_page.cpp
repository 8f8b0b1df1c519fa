// The settings page and its multizone panel: the controls as built, the
// settings image shown and collected byte for byte, the save command in both
// layouts, the relay count and roles, the zone queue, and the question
// before changed settings are dropped.

#include "MainWindowTestSupport.h"
#include "main_window/MultizonePanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>

using namespace TestCard;
using namespace Kv3Binary;

class TestSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void listsAndEditsAsBuilt_data();
    void listsAndEditsAsBuilt();
    void checkBoxesAndButtonAsBuilt();
    void multizonePanelAsBuilt();
    void showThenCollectKeepsEveryByte_data();
    void showThenCollectKeepsEveryByte();
    void valuesAreClampedAndStoredAsChosen();
    void newImageDefaults();
    void legacyTargetGreysAndWritesTheLegacyLayout();
    void badNtpAddressStopsTheSave();
    void saveAllWritesNothingWithABadNtpAddress();
    void externalRelaysSwitchEveryRelayRowAtOnce();
    void amplifierRelayRow();
    void zoneOrderPerQueueLength();
    void disabledButKeptValues();
    void savingWithoutASettingsFileRead();
    void savingWithoutAnySettingsImage();
    void settingsFolderThatCannotBeCreated();
    void unsavedSettingsQuestionOnLoad();
    void unsavedSettingsQuestionOnClose();
    void undoAndRedoEachSettingsEdit_data();
    void undoAndRedoEachSettingsEdit();
    void changesOfOneControlInARowAreOneEdit();

private:
    // A window on a card folder whose STNG.BIN holds fileBytes (none when
    // empty).
    TMainForm& FormOn(const TBytes& fileBytes);
    // Path of the settings file inside the current temporary card folder; FormOn writes the
    // starting bytes here and the save tests read the written file back from it, so it is valid
    // only while Root holds a folder.
    QString SettingsPath() const { return Root->filePath(QStringLiteral("KV_SETNG/STNG.BIN")); }

    // Card folder of the current test, replaced by each FormOn call and dropped in cleanup; the
    // tests that need a broken folder build it here by hand before showing the form.
    std::unique_ptr<QTemporaryDir> Root;
    // Scripted answers and a record of every error, question and save question the window raised;
    // FormOn resets it so one window's record never carries into the next.
    TScriptedDialogs Dialogs;
    // The window under test. cleanup destroys it before Root, so the form never outlives the
    // folder it was loaded from at the end of a test.
    std::unique_ptr<TMainForm> Form;
};

namespace {

// The exact text of the save question for unsaved settings; the load and close tests compare the
// recorded save questions against this.
const QString DiscardQuestion = UnsavedQuestion({QStringLiteral("настройки")});

// The file of an image in a form the controller wrote: 8740 bytes (legacy),
// 9860 (version 5) or 9864 (version 7, the image itself).
TBytes FileOf(const TBytes& image, int size)
{
    // A legacy-sized file is the image rebuilt in the older firmware layout.
    if (size == SettingsLegacySize)
        return BuildSettingsFile(image, TKv3FirmwareFormat::ffFebruary2026);
    if (size == SettingsV5Size)
        return BuildSettingsFile(image, TKv3FirmwareFormat::ffSeptember2026);
    // Any other size, including SettingsImageSize, gets the image itself, so the version 7 row of
    // the round-trip test starts from the raw image.
    return image;
}

// Offsets at which two images differ, the stamp and the CRC left out.
QList<int> Differences(const TBytes& actual, const TBytes& expected)
{
    QList<int> offsets;
    // A size mismatch returns {-1}, which can never equal an empty list or a list of real offsets,
    // so the comparison fails visibly.
    if (actual.size() != expected.size())
        return {-1};
    // Bytes 0..7 and the last four bytes are skipped. For a 9864-byte image the loop compares
    // offsets 8 through 9859.
    for (std::size_t k = 8; k < actual.size() - 4; ++k)
        if (actual[k] != expected[k])
            offsets << int(k);
    return offsets;
}

QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList NumberTexts(int first, int last)
{
    QStringList texts;
    for (int value = first; value <= last; ++value)
        texts << QString::number(value);
    return texts;
}

TMultizonePanel& Panel(const TMainForm& form)
{
    return *Child<TMultizonePanel>(form);
}

QComboBox* OrderCombo(const TMainForm& form, int position)
{
    return Child<QComboBox>(form, QStringLiteral("MultizoneOrder%1").arg(position));
}

QComboBox* RelayMode(const TMainForm& form, int relay)
{
    return Child<QComboBox>(form, QStringLiteral("MultizoneRelayMode%1").arg(relay));
}

QCheckBox* RelayZone(const TMainForm& form, int relay, int zone)
{
    return Child<QCheckBox>(form, QStringLiteral("MultizoneRelay%1Zone%2").arg(relay).arg(zone));
}

// The relay rows of the multizone panel whose role label "Усилитель" shows.
QList<int> AmplifierRows(const TMainForm& form)
{
    QList<int> rows;
    for (QLabel* label : Panel(form).findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Усилитель") && label->isVisibleTo(&Panel(form)))
            rows << (label->y() - form.Scaled(192)) / form.Scaled(32) + 1;
    // findChildren gives no useful order, so the rows are sorted before they are compared with a
    // list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// How many relay rows the grid, the relay editor and the multizone panel
// show.
QList<int> ShownRelayRows(const TMainForm& form)
{
    int columns = 0, editorLines = 0, panelRows = 0;
    for (int i = 0; i < RelaysPerJob; ++i) {
        // Each count covers all RelaysPerJob relays, so a list such as {1, 1, 1} means the grid,
        // the editor and the panel agree on one relay.
        columns += Grid(form)->isColumnHidden(ScheduleColumn::FirstRelay + i) ? 0 : 1;
        // isVisibleTo is used rather than isVisible, so the check also holds while the page that
        // holds the control is not the current tab.
        editorLines += RelayActions(form)[i]->isVisibleTo(RelayEditor(form)) ? 1 : 0;
        panelRows += RelayMode(form, i + 1)->isVisibleTo(&Panel(form)) ? 1 : 0;
    }
    return {columns, editorLines, panelRows};
}

void Choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    // The text must be among the items; otherwise the failure names the missing text rather than
    // silently selecting index -1.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

} // namespace

TMainForm& TestSettingsPage::FormOn(const TBytes& fileBytes)
{
    // Each call makes a fresh folder, so a test may call FormOn twice and get two independent
    // cards; the second call replaces both the folder and the window.
    Root = std::make_unique<QTemporaryDir>();
    // Empty bytes mean no settings folder at all, which the tests use for the new-image defaults.
    if (!fileBytes.empty()) {
        QDir().mkpath(Root->filePath(QStringLiteral("KV_SETNG")));
        WriteFileBytes(SettingsPath(), fileBytes);
    }
    // Answers and records start empty for every window.
    Dialogs = TScriptedDialogs();
    Form = ShownForm(Dialogs, Root->path());
    return *Form;
}

void TestSettingsPage::cleanup()
{
    // The window goes first, then its folder.
    Form.reset();
    Root.reset();
}

void TestSettingsPage::listsAndEditsAsBuilt_data()
{
    // Rows run 28 pixels apart from top 14. Every control sits at x 238 with its label at x 18 and
    // 4 pixels lower, all scaled.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("name");
    // An empty list means an edit box with no items.
    QTest::addColumn<QStringList>("items");  // empty for an edit box
    QTest::addColumn<int>("width");
    // An empty name means the control is expected to have no objectName.
    QTest::newRow("time zone") << "Часовой пояс от МСК" << 14 << "" << NumberTexts(-12, 12) << 80;
    QTest::newRow("volume") << "Громкость встроенного динамика" << 42 << "SoundVolumeCombo" << NumberTexts(0, 9) << 80;
    QTest::newRow("encoder") << "Делитель энкодера" << 70 << "" << NumberTexts(1, 4) << 80;
    QTest::newRow("LCD") << "Яркость LCD" << 98 << "" << NumberTexts(0, 9) << 80;
    QTest::newRow("secondary clocks") << "Яркость вторичных часов" << 126 << "" << NumberTexts(0, 9) << 80;
    QTest::newRow("audio level") << "Уровень аудиосигнала, В" << 154 << "AudioLevelCombo"
                                 << QStringList{"0", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00"}
                                 << 80;
    QTest::newRow("amplifier relay") << "Реле усилителя" << 182 << "AmpRelayCombo"
                                     << QStringList{"Не используется", "Реле 1", "Реле 2", "Реле 3", "Реле 4",
                                                    "Реле 5"}
                                     << 150;
    // From 0 to 60 gives 61 items.
    QTest::newRow("amplifier lead") << "Усилитель до музыки, сек" << 210 << "" << NumberTexts(0, 60) << 80;
    QTest::newRow("Modbus") << "Адрес Modbus" << 238 << "" << NumberTexts(1, 255) << 80;
    QTest::newRow("clock port") << "Порт внешних часов" << 266 << "" << QStringList{"32", "33"} << 80;
    QTest::newRow("NTP 1") << "NTP сервер 1" << 294 << "" << QStringList() << 150;
    QTest::newRow("NTP 2") << "NTP сервер 2" << 322 << "" << QStringList() << 150;
    QTest::newRow("RS-485") << "Скорость RS485" << 350 << ""
                            << QStringList{"0 - 9.6kbps", "1 - 115.2kbps", "2 - 4.5Mbps"} << 150;
}

void TestSettingsPage::listsAndEditsAsBuilt()
{
    QFETCH(QString, caption);
    QFETCH(int, top);
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(int, width);
    // The folder does not exist: nothing is loaded, the controls are as
    // built.
    QTemporaryDir root;
    TMainForm& form = *(Form = ShownForm(Dialogs, root.filePath(QStringLiteral("missing"))));
    // The column that decides the type is items: an empty list looks up a QLineEdit by caption,
    // and anything else looks up a QComboBox.
    QWidget* control = items.isEmpty() ? static_cast<QWidget*>(SettingsControl<QLineEdit>(form, caption))
                                       : SettingsControl<QComboBox>(form, caption);
    QCOMPARE(control->objectName(), name);
    QCOMPARE(control->geometry().topLeft(), QPoint(form.Scaled(238), form.Scaled(top)));
    QCOMPARE(control->width(), form.Scaled(width));
    QLabel* label = nullptr;
    // The label belongs to the control when its buddy points at it; when several match, the last
    // one found is kept.
    for (QLabel* candidate : SettingsPage(form).findChildren<QLabel*>())
        if (candidate->buddy() == control)
            label = candidate;
    QVERIFY(label);
    QCOMPARE(label->geometry().topLeft(), QPoint(form.Scaled(18), form.Scaled(top + 4)));
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        QCOMPARE(Items(box), items);
        // Nothing is loaded from the missing folder, so every list must sit on its first item.
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(!box->isEditable());
    }
    // Only the RS-485 label is exempt from the 210 width check.
    if (caption != QStringLiteral("Скорость RS485"))
        QCOMPARE(label->width(), form.Scaled(210));
}

void TestSettingsPage::checkBoxesAndButtonAsBuilt()
{
    QTemporaryDir root;
    TMainForm& form = *(Form = ShownForm(Dialogs, root.filePath(QStringLiteral("missing"))));
    const QList<std::pair<QString, QString>> checks{
        {"Отключать внутренний динамик по расписанию", ""},
        {"Выходы включены", ""},
        {"Вторичные часы включены", ""},
        {"Автояркость вторичных часов", ""},
        {"Инверсия реле усилителя", ""},
        {"Внешние реле включены", "ExternalRelaysCheck"},
        {"Многократная отправка Modbus", ""},
        {"Интернет-синхронизация включена", ""},
        {"Синхронизация настроек через Интернет", "InternetSettingsCheck"},
    };
    // The nine check boxes start at 384 and step 24, so the loop leaves top at 384 + 9 * 24 = 600.
    // The scroll content is then required to be at least that tall.
    int top = 384;
    for (const auto& [caption, name] : checks) {
        QCheckBox* check = SettingsCheck(form, caption);
        QCOMPARE(check->objectName(), name);
        QCOMPARE(check->pos(), QPoint(form.Scaled(18), form.Scaled(top)));
        // 300 wide, or as wide as a caption that needs more in the desktop's font.
        QCOMPARE(check->width(), std::max(form.Scaled(300), check->sizeHint().width()));
        QVERIFY(!check->isChecked());
        top += 24;
    }
    QPushButton* save = Child<QPushButton>(form, "SaveSettingsButton");
    QCOMPARE(save->text(), QStringLiteral("Сохранить настройки"));
    QCOMPARE(save->x(), form.Scaled(18));
    QCOMPARE(save->width(), form.Scaled(170));
    // The multizone panel sits to the right of the settings controls, at x 430, and is 366 high.
    QCOMPARE(Panel(form).geometry(), QRect(form.Scaled(430), form.Scaled(14), form.Scaled(660), form.Scaled(366)));

    // Everything else lies in one scroll box, which scrolls when the page
    // is smaller than its controls; the save button stays below it in
    // sight, even in a window as low as a small laptop's.
    auto* scroll = Child<QScrollArea>(form, "SettingsScroll");
    QCOMPARE(scroll->parentWidget(), &SettingsPage(form));
    QVERIFY(!scroll->isAncestorOf(save));
    QVERIFY(scroll->widget()->isAncestorOf(&Panel(form)));
    // top still holds 600 from the loop above, which is the bottom of the last check box row.
    QVERIFY(scroll->widget()->height() >= form.Scaled(top));
    QVERIFY(scroll->widget()->width() >= Panel(form).geometry().right());
    Child<QTabWidget>(form, "Pages")->setCurrentWidget(&SettingsPage(form));
    // A low window forces the scroll area to scroll. QTRY_VERIFY then waits for the resize to be
    // laid out before the save button is checked.
    form.resize(1280, 560);
    QTRY_VERIFY(save->isVisible());
    QVERIFY(SettingsPage(form).rect().contains(QRect(save->mapTo(&SettingsPage(form), QPoint()), save->size())));
    // The scroll area must end above the button's top edge in page coordinates.
    QVERIFY(scroll->geometry().bottom() < save->mapTo(&SettingsPage(form), QPoint()).y());
}

void TestSettingsPage::multizonePanelAsBuilt()
{
    QTemporaryDir root;
    TMainForm& form = *(Form = ShownForm(Dialogs, root.filePath(QStringLiteral("missing"))));
    // Converts unscaled panel coordinates into the form's scale, so the geometry checks hold at
    // any screen scale.
    const auto at = [&form](int left, int top) { return QPoint(form.Scaled(left), form.Scaled(top)); };
    TMultizonePanel& panel = Panel(form);
    QCheckBox* enabled = Child<QCheckBox>(form, "MultizoneEnabledCheck");
    QCOMPARE(enabled->text(), QStringLiteral("Включить зональность"));
    QCOMPARE(enabled->pos(), at(0, 28));
    QCOMPARE(enabled->width(), form.Scaled(300));
    QComboBox* count = Child<QComboBox>(form, "MultizoneCountCombo");
    QCOMPARE(Items(count), NumberTexts(1, 4));
    QCOMPARE(count->geometry(), QRect(at(220, 60), QSize(form.Scaled(80), count->height())));
    QComboBox* delay = Child<QComboBox>(form, "MultizoneDelayCombo");
    QCOMPARE(Items(delay), NumberTexts(0, 59));
    QCOMPARE(delay->pos(), at(220, 88));

    QStringList labels;
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (label->buddy() == count || label->buddy() == delay)
            labels << QStringLiteral("%1 @%2,%3").arg(label->text()).arg(label->x()).arg(label->y());
    QCOMPARE(labels, QStringList({QStringLiteral("Количество зон в очереди @0,%1").arg(form.Scaled(64)),
                                  QStringLiteral("Пауза между зонами, сек @0,%1").arg(form.Scaled(92))}));
    // The first QLabel child is taken as the panel title.
    QLabel* title = panel.findChildren<QLabel*>().first();
    QCOMPARE(title->text(), QStringLiteral("Зональность"));
    QVERIFY(title->font().bold());

    for (int position = 1; position <= 4; ++position) {
        QComboBox* order = OrderCombo(form, position);
        QCOMPARE(Items(order), QStringList({"Зона 1", "Зона 2", "Зона 3", "Зона 4"}));
        // Before anything is loaded, position n shows Зона n, so the default queue is 1, 2, 3, 4.
        QCOMPARE(order->currentIndex(), position - 1);
        QCOMPARE(order->toolTip(), QStringLiteral("Позиция %1").arg(position));
        // Order combos step 96 pixels from x 130: positions 1..4 sit at 130, 226, 322 and 418, all
        // at y 120.
        QCOMPARE(order->geometry(), QRect(at(130 + 96 * (position - 1), 120), QSize(form.Scaled(90), form.Scaled(24))));
    }
    for (int relay = 1; relay <= 5; ++relay) {
        // Relay rows step 32 pixels from 188, so relay 5 sits at 316. The zone ticks in each row
        // sit 3 pixels lower and 70 apart from x 258.
        const int y = 188 + 32 * (relay - 1);
        QComboBox* mode = RelayMode(form, relay);
        QCOMPARE(Items(mode), QStringList({"По расписанию", "По зонам"}));
        QCOMPARE(mode->currentIndex(), 0);
        QCOMPARE(mode->geometry(), QRect(at(54, y), QSize(form.Scaled(174), form.Scaled(24))));
        for (int zone = 1; zone <= 4; ++zone) {
            QCheckBox* check = RelayZone(form, relay, zone);
            QCOMPARE(check->text(), QString());
            QCOMPARE(check->toolTip(), QStringLiteral("Реле %1, зона %2").arg(relay).arg(zone));
            QCOMPARE(check->geometry(),
                     QRect(at(258 + 70 * (zone - 1), y + 3), QSize(form.Scaled(20), form.Scaled(20))));
        }
    }
}

void TestSettingsPage::showThenCollectKeepsEveryByte_data()
{
    QTest::addColumn<int>("fileSize");
    // Each row feeds the same rich image in one of the three file sizes the page can read.
    QTest::newRow("version 7") << int(SettingsImageSize);
    QTest::newRow("version 5") << int(SettingsV5Size);
    QTest::newRow("legacy") << int(SettingsLegacySize);
}

void TestSettingsPage::showThenCollectKeepsEveryByte()
{
    QFETCH(int, fileSize);
    const TBytes file = FileOf(RichSettingsImage(), fileSize);
    // Guards FileOf: the layout built must really have the requested size before the window reads
    // it.
    QCOMPARE(int(file.size()), fileSize);
    TMainForm& form = FormOn(file);
    // The card is expected to hold the image in its normalized form, whatever layout the file was
    // in.
    const TBytes loaded = NormalizeSettingsImage(file);
    QVERIFY(form.Card().SettingsData() == loaded);

    // Collected, nothing changes; the save-time stamp is written by a save.
    SettingsPage(form).CollectIntoCard();
    // Differences gives the offending offsets in the failure message, and the == check after it
    // also covers the stamp and CRC bytes that Differences skips.
    QCOMPARE(Differences(form.Card().SettingsData(), loaded), QList<int>());
    QVERIFY(form.Card().SettingsData() == loaded);

    // Written in the layout it was read in (version 7 is written as version
    // 5), every byte but the stamp and the CRC as the file had it.
    Child<QPushButton>(form, "SaveSettingsButton")->click();
    // A failed save would show up here as the text of its error boxes.
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(form.StatusText(), QStringLiteral("Сохранено: ") + SettingsPath());
    const TBytes written = ReadFileBytes(SettingsPath());
    // The version 7 input is expected back in the version 5 layout; the other two sizes must come
    // back identical to the input file.
    const TBytes expected = fileSize == SettingsImageSize ? FileOf(loaded, SettingsV5Size) : file;
    QCOMPARE(Differences(written, expected), QList<int>());
}

void TestSettingsPage::valuesAreClampedAndStoredAsChosen()
{
    TBytes image = NewSettingsImage();
    // 0xF4 is -12 as a signed byte, the first item of the time-zone list.
    PutU8(image, SettingsOffset::Timezone, 0xF4);
    // 200 is above the 0..9 range and is expected to show as 9.
    PutU8(image, SettingsOffset::SoundVolume, 200);
    // 0 is outside the two ports and is expected to show as 32.
    PutU32(image, SettingsOffset::ExtClockPort, 0);
    PutU8(image, SettingsOffset::AmpRelay, 0xFF);
    PutU8(image, SettingsOffset::ExternalRelaysCopy, 1);  // only offset 21 is read
    // Restamping keeps the edited image readable after its bytes were changed by hand.
    RestampSettingsImage(image);
    TMainForm& form = FormOn(image);
    QCOMPARE(SettingsControl<QComboBox>(form, "Часовой пояс от МСК")->currentText(), QStringLiteral("-12"));
    QCOMPARE(SettingsControl<QComboBox>(form, "Громкость встроенного динамика")->currentText(), QStringLiteral("9"));
    QCOMPARE(SettingsControl<QComboBox>(form, "Порт внешних часов")->currentText(), QStringLiteral("32"));
    QCOMPARE(SettingsControl<QComboBox>(form, "Реле усилителя")->currentText(), QStringLiteral("Не используется"));
    QVERIFY(!SettingsCheck(form, "Внешние реле включены")->isChecked());

    // Choosing -3 must store 0xFD, which is -3 as a signed byte.
    Choose(SettingsControl<QComboBox>(form, "Часовой пояс от МСК"), "-3");
    SettingsControl<QLineEdit>(form, "NTP сервер 1")->setText("192.168.1.10");
    // Blank spaces in a server field are expected to store a zero address rather than stop the
    // save.
    SettingsControl<QLineEdit>(form, "NTP сервер 2")->setText("  ");
    SetExternalRelays(form, true);
    SettingsPage(form).SaveSettings();
    const TBytes saved = NormalizeSettingsImage(ReadFileBytes(SettingsPath()));
    QCOMPARE(int(saved[SettingsOffset::Timezone]), 0xFD);
    QCOMPARE(int(saved[SettingsOffset::SoundVolume]), 9);
    QCOMPARE(GetU32(saved, SettingsOffset::ExtClockPort), 32u);
    // 0xFF stands for the first item and must survive the save unchanged, not become 0.
    QCOMPARE(int(saved[SettingsOffset::AmpRelay]), 0xFF);
    QCOMPARE(GetU32(saved, SettingsOffset::Ntp1), 0x0A01A8C0u);  // C0 A8 01 0A
    QCOMPARE(GetU32(saved, SettingsOffset::Ntp2), 0u);
    QCOMPARE(int(saved[SettingsOffset::ExternalRelays]), 1);
    // Setting external relays writes both copies, even though only one copy is read on load.
    QCOMPARE(int(saved[SettingsOffset::ExternalRelaysCopy]), 1);

    // The amplifier relay 2 shows "Реле 3"; RS-485 speed 2 shows, and the
    // current layout has no room for it.
    TBytes second = NewSettingsImage();
    PutU8(second, SettingsOffset::AmpRelay, 2);
    PutU8(second, SettingsOffset::Rs485Speed, 2);
    RestampSettingsImage(second);
    // This image is handed over at the full image size, yet the save below writes the version 5
    // size.
    TMainForm& again = FormOn(second);
    QCOMPARE(SettingsControl<QComboBox>(again, "Реле усилителя")->currentText(), QStringLiteral("Реле 3"));
    QCOMPARE(SettingsControl<QComboBox>(again, "Скорость RS485")->currentText(), QStringLiteral("2 - 4.5Mbps"));
    // A zero address shows as 0.0.0.0.
    QCOMPARE(SettingsControl<QLineEdit>(again, "NTP сервер 1")->text(), QStringLiteral("0.0.0.0"));
    SettingsPage(again).SaveSettings();
    QCOMPARE(FileSize(SettingsPath()), qint64(SettingsV5Size));
    Button(again, "Загрузить")->click();
    // Reloaded from the version 5 file, which has no room for the speed, the list falls back to
    // its first item.
    QCOMPARE(SettingsControl<QComboBox>(again, "Скорость RS485")->currentText(), QStringLiteral("0 - 9.6kbps"));
}

void TestSettingsPage::newImageDefaults()
{
    // No settings file, so the card starts with a new image and reports none present until the
    // first save.
    TMainForm& form = FormOn({});
    QVERIFY(!form.Card().SettingsPresent());
    const QList<std::pair<QString, QString>> lists{
        {"Часовой пояс от МСК", "0"},       {"Громкость встроенного динамика", "0"},
        {"Делитель энкодера", "1"},         {"Яркость LCD", "0"},
        {"Яркость вторичных часов", "0"},   {"Уровень аудиосигнала, В", "0"},
        {"Реле усилителя", "Реле 1"},       {"Усилитель до музыки, сек", "0"},
        {"Адрес Modbus", "32"},             {"Порт внешних часов", "32"},
        {"Скорость RS485", "1 - 115.2kbps"},
    };
    for (const auto& [caption, shown] : lists)
        QCOMPARE(SettingsControl<QComboBox>(form, caption)->currentText(), shown);
    QCOMPARE(SettingsControl<QLineEdit>(form, "NTP сервер 1")->text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(SettingsControl<QLineEdit>(form, "NTP сервер 2")->text(), QStringLiteral("0.0.0.0"));
    for (QCheckBox* check : SettingsPage(form).findChildren<QCheckBox*>())
        QCOMPARE(check->isChecked(), check->text() == QStringLiteral("Многократная отправка Modbus"));
    QCOMPARE(Child<QComboBox>(form, "MultizoneCountCombo")->currentText(), QStringLiteral("1"));
    QCOMPARE(Child<QComboBox>(form, "MultizoneDelayCombo")->currentText(), QStringLiteral("0"));
    for (int position = 1; position <= 4; ++position) {
        QCOMPARE(OrderCombo(form, position)->currentText(), QStringLiteral("Зона 1"));
        // All four order combos are greyed here, the first one included.
        QVERIFY(!OrderCombo(form, position)->isEnabled());
    }
    for (int relay = 1; relay <= 5; ++relay)
        QCOMPARE(RelayMode(form, relay)->currentText(), QStringLiteral("По расписанию"));
    // A new image has external relays off, so the grid shows a single relay column.
    QCOMPARE(ShownRelayColumns(form), 1);

    // Saved untouched, the new image goes out as it was made, but for the
    // two zeros outside their ranges: they are stored as shown.
    SettingsPage(form).SaveSettings();
    QVERIFY(form.Card().SettingsPresent());
    const TBytes saved = ReadFileBytes(SettingsPath());
    // Only two offsets may differ from a freshly built version 5 file: the encoder divider and the
    // clock port. Both zeros of the new image lie outside their lists and are saved as the values
    // the lists show.
    QCOMPARE(Differences(saved, BuildSettingsFile(NewSettingsImage(), TKv3FirmwareFormat::ffSeptember2026)),
             QList<int>({SettingsOffset::EncoderDivider, SettingsOffset::ExtClockPort}));
    QCOMPARE(int(saved[SettingsOffset::EncoderDivider]), 1);
    QCOMPARE(GetU32(saved, SettingsOffset::ExtClockPort), 32u);
}

void TestSettingsPage::legacyTargetGreysAndWritesTheLegacyLayout()
{
    TMainForm& form = FormOn(FileOf(RichSettingsImage(), SettingsLegacySize));
    // On a legacy card every control the legacy layout cannot hold is greyed.
    for (QWidget* control : CurrentLayoutOnlyControls(form))
        QVERIFY(!control->isEnabled());
    for (QCheckBox* check : {SettingsCheck(form, "Выходы включены"), SettingsCheck(form, "Внешние реле включены")})
        QVERIFY(check->isEnabled());
    // These three stay usable because the legacy layout stores them too.
    QVERIFY(SettingsControl<QComboBox>(form, "Порт внешних часов")->isEnabled());

    SettingsPage(form).SaveSettings();
    // Saved without edits, the file keeps the legacy size it was read in.
    QCOMPARE(FileSize(SettingsPath()), qint64(SettingsLegacySize));

    // A greyed field still holds its text, and a bad one stops the save.
    const QByteArray before = FileContent(SettingsPath());
    SettingsControl<QLineEdit>(form, "NTP сервер 1")->setText("1.2.3");
    Child<QPushButton>(form, "SaveSettingsButton")->click();
    // The NTP 1 field is among the greyed controls, yet its bad text is still checked and stops
    // the save.
    QCOMPARE(Dialogs.Errors, QStringList{"Неверный адрес NTP сервера 1"});
    QCOMPARE(FileContent(SettingsPath()), before);

    // Switching the target enables them at once.
    Child<QAction>(form, "FirmwareCurrentItem")->trigger();
    for (QWidget* control : CurrentLayoutOnlyControls(form))
        QVERIFY(control->isEnabled());
}

void TestSettingsPage::badNtpAddressStopsTheSave()
{
    TMainForm& form = FormOn(FileOf(RichSettingsImage(), SettingsImageSize));
    const TBytes loaded = form.Card().SettingsData();
    const QByteArray before = FileContent(SettingsPath());
    Choose(SettingsControl<QComboBox>(form, "Громкость встроенного динамика"), "2");
    // NTP 1 is valid, so the one error must name server 2 and nothing else.
    SettingsControl<QLineEdit>(form, "NTP сервер 1")->setText("8.8.4.4");
    SettingsControl<QLineEdit>(form, "NTP сервер 2")->setText("1.2.3.256");
    Child<QPushButton>(form, "SaveSettingsButton")->click();
    QCOMPARE(Dialogs.Errors, QStringList{"Неверный адрес NTP сервера 2"});
    // The file on disk is byte for byte as before the click.
    QCOMPARE(FileContent(SettingsPath()), before);
    QVERIFY(form.StatusText() != QStringLiteral("Сохранено: ") + SettingsPath());

    // The card's image stays as it was; the controls keep what was chosen.
    QVERIFY(form.Card().SettingsData() == loaded);
    QVERIFY(SettingsPage(form).IsSettingsDirty());
    SettingsControl<QLineEdit>(form, "NTP сервер 2")->setText("1.2.3.4");
    Child<QPushButton>(form, "SaveSettingsButton")->click();
    const TBytes written = NormalizeSettingsImage(ReadFileBytes(SettingsPath()));
    QCOMPARE(int(written[SettingsOffset::SoundVolume]), 2);
    QCOMPARE(GetU32(written, SettingsOffset::Ntp1), 0x04040808u);
    // After a good save the page holds no unsaved changes.
    QVERIFY(!SettingsPage(form).HasUnsavedChanges());
}

void TestSettingsPage::saveAllWritesNothingWithABadNtpAddress()
{
    TMainForm& form = FormOn(FileOf(RichSettingsImage(), SettingsV5Size));
    SettingsControl<QLineEdit>(form, "NTP сервер 1")->setText("1.2.3");
    Button(form, "Сохранить всё")->click();
    // Save all stops at the settings check before writing anything: neither a day schedule file
    // nor the music list appears.
    QCOMPARE(Dialogs.Errors, QStringList{"Неверный адрес NTP сервера 1"});
    QVERIFY(!QFile::exists(Root->filePath(QStringLiteral("KV_SCHED/DAY0.BIN"))));
    QVERIFY(!QFile::exists(Root->filePath(QStringLiteral("MUSIC.TXT"))));

    SettingsControl<QLineEdit>(form, "NTP сервер 1")->setText("1.2.3.4");
    Button(form, "Сохранить всё")->click();
    // Still one error, the one from the first click, so the second save all raised none.
    QCOMPARE(Dialogs.Errors.size(), 1);
    QCOMPARE(GetU32(NormalizeSettingsImage(ReadFileBytes(SettingsPath())), SettingsOffset::Ntp1), 0x04030201u);
    QVERIFY(!SettingsPage(form).IsSettingsDirty());
}

void TestSettingsPage::externalRelaysSwitchEveryRelayRowAtOnce()
{
    TMainForm& form = FormOn({});
    // The three counts are grid columns, relay editor lines and multizone panel rows, in that
    // order.
    QCOMPARE(ShownRelayRows(form), QList<int>({1, 1, 1}));
    // With one relay the header reads just Реле, without a number.
    QCOMPARE(Grid(form)->HeaderText(ScheduleColumn::FirstRelay), QStringLiteral("Реле"));

    SettingsCheck(form, "Внешние реле включены")->click();
    QCOMPARE(ShownRelayColumns(form), 5);
    QCOMPARE(ShownRelayRows(form), QList<int>({5, 5, 5}));
    QCOMPARE(Grid(form)->HeaderText(ScheduleColumn::FirstRelay + 4), QStringLiteral("Реле 5"));
    // Five relay lines give the relay editor a scaled height of 250.
    QCOMPARE(RelayEditor(form)->height(), form.Scaled(250));

    SettingsCheck(form, "Внешние реле включены")->click();
    QCOMPARE(ShownRelayColumns(form), 1);
    QCOMPARE(ShownRelayRows(form), QList<int>({1, 1, 1}));
    QCOMPARE(Grid(form)->HeaderText(ScheduleColumn::FirstRelay), QStringLiteral("Реле"));

    // A card with external relays shows five at once.
    TMainForm& five = FormOn(FileOf(RichSettingsImage(), SettingsV5Size));
    // The rich version 5 image has external relays on, so the window opens showing five relays
    // everywhere.
    QCOMPARE(ShownRelayRows(five), QList<int>({5, 5, 5}));
}

void TestSettingsPage::amplifierRelayRow()
{
    TMainForm& form = FormOn({});
    // A new image shows the amplifier label on relay 1.
    QCOMPARE(AmplifierRows(form), QList<int>{1});  // a new image: relay 1
    SetExternalRelays(form, true);
    QCheckBox* multizone = Child<QCheckBox>(form, "MultizoneEnabledCheck");
    multizone->click();
    QComboBox* amplifier = SettingsControl<QComboBox>(form, "Реле усилителя");
    Choose(amplifier, "Реле 3");
    QCOMPARE(AmplifierRows(form), QList<int>{3});
    // Item 0 sets every relay to the schedule, and item 1 to zones. A zone tick is usable only in
    // zone mode and never on the amplifier relay, so relay 3 stays greyed in both passes.
    for (int item : {0, 1}) {
        for (int relay = 1; relay <= 5; ++relay)
            RelayMode(form, relay)->setCurrentIndex(item);
        for (int relay = 1; relay <= 5; ++relay)
            for (int zone = 1; zone <= 4; ++zone)
                QCOMPARE(RelayZone(form, relay, zone)->isEnabled(), item == 1 && relay != 3);
    }
    Choose(amplifier, "Не используется");
    QCOMPARE(AmplifierRows(form), QList<int>());
    // With no amplifier relay, relay 3 zone ticks are usable again.
    QVERIFY(RelayZone(form, 3, 1)->isEnabled());

    // Relay 3 exists only with external relays; the label follows.
    Choose(amplifier, "Реле 3");
    SetExternalRelays(form, false);
    // With external relays off only relay 1 exists, so relay 3 as amplifier leaves no visible
    // label.
    QCOMPARE(AmplifierRows(form), QList<int>());
}

void TestSettingsPage::zoneOrderPerQueueLength()
{
    TMainForm& form = FormOn({});
    Child<QCheckBox>(form, "MultizoneEnabledCheck")->click();
    QComboBox* count = Child<QComboBox>(form, "MultizoneCountCombo");
    // A queue of three enables order positions 1 to 3 and greys the fourth.
    Choose(count, "3");
    QVERIFY(OrderCombo(form, 3)->isEnabled());
    QVERIFY(!OrderCombo(form, 4)->isEnabled());
    Choose(OrderCombo(form, 1), "Зона 3");
    Choose(OrderCombo(form, 2), "Зона 1");
    Choose(OrderCombo(form, 3), "Зона 2");

    // Two zones show the order kept for two, and the combos beyond the
    // length are greyed with what that row holds there.
    Choose(count, "2");
    // Each queue length keeps its own order: switching to two shows the order stored for two, here
    // still 1, 2, and not the first two picks made for three.
    QCOMPARE(OrderCombo(form, 1)->currentText(), QStringLiteral("Зона 1"));
    QCOMPARE(OrderCombo(form, 2)->currentText(), QStringLiteral("Зона 2"));
    QVERIFY(!OrderCombo(form, 3)->isEnabled());
    QVERIFY(!OrderCombo(form, 4)->isEnabled());
    Choose(count, "3");
    // Back at three, the picks made for three come back.
    QCOMPARE(OrderCombo(form, 1)->currentText(), QStringLiteral("Зона 3"));
    QCOMPARE(OrderCombo(form, 2)->currentText(), QStringLiteral("Зона 1"));
    QCOMPARE(OrderCombo(form, 3)->currentText(), QStringLiteral("Зона 2"));

    Child<QPushButton>(form, "SaveSettingsButton")->click();
    const TBytes saved = ReadFileBytes(SettingsPath());
    // The order for a queue of three lies at bytes 33..35, each stored as the zone number minus
    // one, so Зона 3, 1, 2 give 2, 0, 1.
    QCOMPARE(QList<int>({saved[33], saved[34], saved[35]}), QList<int>({2, 0, 1}));
    QCOMPARE(int(saved[SettingsOffset::MzCount]), 3);
    // The order for two at bytes 29..30 still holds the untouched 0, 1.
    QCOMPARE(QList<int>({saved[29], saved[30]}), QList<int>({0, 1}));  // the row for two zones

    // Two positions may name the same zone.
    Choose(OrderCombo(form, 2), "Зона 3");
    SettingsPage(form).SaveSettings();
    // The order combos do not stop two positions naming the same zone: both store 2.
    QCOMPARE(QList<int>({ReadFileBytes(SettingsPath())[33], ReadFileBytes(SettingsPath())[34]}), QList<int>({2, 2}));
}

void TestSettingsPage::disabledButKeptValues()
{
    TMainForm& form = FormOn(FileOf(RichSettingsImage(), SettingsV5Size));
    // The rich image's queue is shorter than four, but position 4 still shows what that row holds.
    QCOMPARE(OrderCombo(form, 4)->currentText(), QStringLiteral("Зона 4"));  // row 2 beyond the length
    QVERIFY(!OrderCombo(form, 4)->isEnabled());
    // Relay 4 works by the schedule: its tick is kept but greyed.
    QVERIFY(RelayZone(form, 4, 1)->isChecked());
    QVERIFY(!RelayZone(form, 4, 1)->isEnabled());
    QVERIFY(RelayZone(form, 2, 2)->isEnabled());

    // Turning multizone off greys the whole panel: count, delay, the four orders, five relay modes
    // and twenty ticks.
    Child<QCheckBox>(form, "MultizoneEnabledCheck")->click();
    QList<QWidget*> greyed{Child<QComboBox>(form, "MultizoneCountCombo"),
                           Child<QComboBox>(form, "MultizoneDelayCombo")};
    for (int position = 1; position <= 4; ++position)
        greyed << OrderCombo(form, position);
    for (int relay = 1; relay <= 5; ++relay) {
        greyed << RelayMode(form, relay);
        for (int zone = 1; zone <= 4; ++zone)
            greyed << RelayZone(form, relay, zone);
    }
    for (QWidget* control : greyed)
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

    // With external relays off, relays 2..5 are hidden and written back as
    // they were loaded.
    SetExternalRelays(form, false);
    QVERIFY(!RelayMode(form, 2)->isVisibleTo(&Panel(form)));
    SettingsPage(form).SaveSettings();
    const TBytes loaded = NormalizeSettingsImage(FileOf(RichSettingsImage(), SettingsV5Size));
    const TBytes saved = NormalizeSettingsImage(ReadFileBytes(SettingsPath()));
    QList<int> changed = Differences(saved, loaded);
    // Only the external relay flag, its copy and the multizone flag change. The hidden relay rows
    // 2 to 5, the greyed ticks and the order rows are written back as loaded.
    QCOMPARE(changed, QList<int>({SettingsOffset::ExternalRelays, SettingsOffset::MzEnabled,
                                  SettingsOffset::ExternalRelaysCopy}));
}

void TestSettingsPage::savingWithoutASettingsFileRead()
{
    TMainForm& form = FormOn({});
    // Changed before saving, so the byte check can tell a value from the page apart from the new
    // image's default of 32.
    Choose(SettingsControl<QComboBox>(form, "Адрес Modbus"), "7");
    Child<QPushButton>(form, "SaveSettingsButton")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(form.StatusText(), QStringLiteral("Сохранено: ") + SettingsPath());
    QVERIFY(form.Card().SettingsPresent());
    // A card without a settings file is saved in the version 5 layout.
    QCOMPARE(FileSize(SettingsPath()), qint64(SettingsV5Size));
    QCOMPARE(int(ReadFileBytes(SettingsPath())[SettingsOffset::ModbusAddr]), 7);
    // Only the settings file is written.
    QVERIFY(!QFile::exists(Root->filePath(QStringLiteral("KV_SCHED"))));
    QVERIFY(!QFile::exists(Root->filePath(QStringLiteral("MUSIC.TXT"))));
}

void TestSettingsPage::savingWithoutAnySettingsImage()
{
    // The load at start-up stopped at a broken day file and the rest was not
    // loaded: the card holds a new settings image and no folder to save into.
    Root = std::make_unique<QTemporaryDir>();
    // Five zero bytes as DAY0.BIN make the start-up load stop with one question, before the
    // settings are read.
    WriteRaw(Root->filePath(QStringLiteral("DAY0.BIN")), QByteArray(5, '\0'));
    Dialogs = TScriptedDialogs();
    Form = ShownForm(Dialogs, Root->path());
    QTRY_COMPARE(Dialogs.Questions.size(), 1);
    // The card falls back to a new image, whose Modbus address is 32.
    QCOMPARE(int(Form->Card().SettingsData()[SettingsOffset::ModbusAddr]), 32);

    Choose(SettingsControl<QComboBox>(*Form, "Адрес Modbus"), "7");
    Child<QPushButton>(*Form, "SaveSettingsButton")->click();
    QCOMPARE(Dialogs.Errors, QStringList{"Карта не загружена: выберите папку карты кнопкой «Обзор...» и нажмите "
                                         "«Загрузить»"});
    // The save is refused with an error, no settings count as present, and the folder still holds
    // only the broken day file.
    QVERIFY(!Form->Card().SettingsPresent());
    QCOMPARE(QDir(Root->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"DAY0.BIN"});

    // Collected, the controls fill a new image.
    SettingsPage(*Form).CollectIntoCard();
    // CollectIntoCard writes into the card even without a folder: the image has the full image
    // size, holds the chosen 7, and ends in a CRC over all but its last four bytes.
    QCOMPARE(Form->Card().SettingsData().size(), std::size_t(SettingsImageSize));
    QCOMPARE(int(Form->Card().SettingsData()[SettingsOffset::ModbusAddr]), 7);
    QVERIFY(CrcMatches(Form->Card().SettingsData(), SettingsImageSize - 4));
}

void TestSettingsPage::settingsFolderThatCannotBeCreated()
{
    Root = std::make_unique<QTemporaryDir>();
    // A plain file named KV_SETNG takes the place of the settings folder, so the folder cannot be
    // made.
    WriteRaw(Root->filePath(QStringLiteral("KV_SETNG")), QByteArray("a file, not a folder"));
    Dialogs = TScriptedDialogs();
    Form = ShownForm(Dialogs, Root->path());
    // Loading still reports success, as there is simply no settings file to read.
    QVERIFY(Form->StatusText().startsWith(QStringLiteral("Загружено из ")));
    Child<QPushButton>(*Form, "SaveSettingsButton")->click();
    QCOMPARE(Dialogs.Errors.size(), 1);
    QVERIFY(!Form->Card().SettingsPresent());
    // The error box tells what happened; the load's report is gone.
    QCOMPARE(Form->StatusText(), QString());
    // The file that blocked the folder is left as it was.
    QCOMPARE(FileContent(Root->filePath(QStringLiteral("KV_SETNG"))), QByteArray("a file, not a folder"));
}

void TestSettingsPage::unsavedSettingsQuestionOnLoad()
{
    TMainForm& form = FormOn(FileOf(RichSettingsImage(), SettingsV5Size));
    // Loading is no edit.
    Button(form, "Загрузить")->click();
    QVERIFY(Dialogs.SaveQuestions.isEmpty());
    QVERIFY(!SettingsPage(form).IsSettingsDirty());

    QComboBox* volume = SettingsControl<QComboBox>(form, "Громкость встроенного динамика");
    Choose(volume, "1");
    // Cancel keeps the edit on screen and loads nothing.
    Dialogs.SaveAnswers = {TSaveChoice::Cancel};
    Button(form, "Загрузить")->click();
    QCOMPARE(Dialogs.SaveQuestions, QStringList{DiscardQuestion});
    QCOMPARE(volume->currentText(), QStringLiteral("1"));

    Dialogs.SaveAnswers = {TSaveChoice::DontSave};
    Button(form, "Загрузить")->click();
    QCOMPARE(Dialogs.SaveQuestions, QStringList({DiscardQuestion, DiscardQuestion}));
    // Don't save reloads the file, which restores the rich image's volume of 7 and clears the
    // dirty state.
    QCOMPARE(volume->currentText(), QStringLiteral("7"));
    QVERIFY(!SettingsPage(form).IsSettingsDirty());

    // A change of the multizone panel counts too, and a save settles it.
    RelayZone(form, 2, 3)->click();
    QVERIFY(SettingsPage(form).IsSettingsDirty());
    // After the save the load asks nothing more, so the list still has two entries and the saved
    // tick comes back from the file.
    SettingsPage(form).SaveSettings();
    Button(form, "Загрузить")->click();
    QCOMPARE(Dialogs.SaveQuestions.size(), 2);
    QVERIFY(RelayZone(form, 2, 3)->isChecked());
    QVERIFY(Dialogs.Questions.isEmpty());
}

void TestSettingsPage::unsavedSettingsQuestionOnClose()
{
    TMainForm& form = FormOn({});
    // An untouched window closes without any save question.
    QVERIFY(form.close());
    QVERIFY(Dialogs.SaveQuestions.isEmpty());

    TMainForm& edited = FormOn({});
    SettingsControl<QLineEdit>(edited, "NTP сервер 2")->setText("10.1.1.1");
    Dialogs.SaveAnswers = {TSaveChoice::Cancel};
    // Cancel refuses the close and keeps both the window and the typed text.
    QVERIFY(!edited.close());
    QVERIFY(edited.isVisible());
    QCOMPARE(Dialogs.SaveQuestions, QStringList{DiscardQuestion});
    QCOMPARE(SettingsControl<QLineEdit>(edited, "NTP сервер 2")->text(), QStringLiteral("10.1.1.1"));
    Dialogs.SaveAnswers = {TSaveChoice::DontSave};
    // Don't save lets the same window close.
    QVERIFY(edited.close());
    QVERIFY(!edited.isVisible());
}

void TestSettingsPage::undoAndRedoEachSettingsEdit_data()
{
    // Names the kind of edit; the test body picks its action by this text.
    QTest::addColumn<QString>("edit");
    // The control's caption as "Отменить изменение «…»" names it.
    QTest::addColumn<QString>("caption");
    QTest::newRow("list") << "list" << "Яркость LCD";
    QTest::newRow("external relays") << "external relays" << "Внешние реле включены";
    QTest::newRow("address typed") << "address typed" << "NTP сервер 1";
    QTest::newRow("multizone off") << "multizone off" << "Включить зональность";
    QTest::newRow("queue length") << "queue length" << "Количество зон в очереди";
    QTest::newRow("zone order") << "zone order" << "Позиция 2";
    QTest::newRow("relay mode") << "relay mode" << "Режим реле 4";
    QTest::newRow("relay zone") << "relay zone" << "Реле 2, зона 4";
}

void TestSettingsPage::undoAndRedoEachSettingsEdit()
{
    QFETCH(QString, edit);
    QFETCH(QString, caption);
    TMainForm& form = FormOn(FileOf(RichSettingsImage(), SettingsV5Size));
    auto* pages = Child<QTabWidget>(form, QStringLiteral("Pages"));
    pages->setCurrentWidget(&SettingsPage(form));
    // Saved first, so savedBefore is the file in the layout this window writes, for the last
    // comparison.
    SettingsPage(form).SaveSettings();
    const TBytes savedBefore = ReadFileBytes(SettingsPath());
    // Items 0 and 1 of the edit menu are taken as undo and redo.
    QAction* undo = EditItem(form, 0);
    QAction* redo = EditItem(form, 1);
    const QList<int> relayRows = ShownRelayRows(form);
    // Reads the text of all four order combos, to show that changing the queue length changes them
    // and undo restores them.
    const auto orders = [&form] {
        QStringList texts;
        for (int position = 1; position <= 4; ++position)
            texts << OrderCombo(form, position)->currentText();
        return texts;
    };
    const QStringList ordersBefore = orders();

    QWidget* control = nullptr;
    if (edit == QStringLiteral("list")) {
        control = SettingsControl<QComboBox>(form, caption);
        Choose(static_cast<QComboBox*>(control), "3");
    } else if (edit == QStringLiteral("external relays")) {
        control = SettingsCheck(form, caption);
        static_cast<QCheckBox*>(control)->click();
        // The rich image has external relays on, so the click drops every relay view to one row.
        QCOMPARE(ShownRelayRows(form), QList<int>({1, 1, 1}));
    } else if (edit == QStringLiteral("address typed")) {
        auto* address = SettingsControl<QLineEdit>(form, caption);
        control = address;
        address->setFocus();
        // The cursor goes to the end of the text before typing.
        address->end(false);
        QTest::keyClick(address, Qt::Key_Backspace);
        // The backspace removes the last character and 99 is typed after it, so the typed text
        // must end as 192.168.1.199. Undo must treat the keystrokes as a single edit.
        QTest::keyClicks(address, "99");
        QCOMPARE(address->text(), QStringLiteral("192.168.1.199"));
    } else if (edit == QStringLiteral("multizone off")) {
        control = Child<QCheckBox>(form, "MultizoneEnabledCheck");
        static_cast<QCheckBox*>(control)->click();
    } else if (edit == QStringLiteral("queue length")) {
        control = Child<QComboBox>(form, "MultizoneCountCombo");
        Choose(static_cast<QComboBox*>(control), "2");
        // A new queue length brings up that length's own order, so the combos change with it.
        QVERIFY(orders() != ordersBefore);
    } else if (edit == QStringLiteral("zone order")) {
        control = OrderCombo(form, 2);
        Choose(static_cast<QComboBox*>(control), "Зона 4");
    } else if (edit == QStringLiteral("relay mode")) {
        control = RelayMode(form, 4);
        static_cast<QComboBox*>(control)->setCurrentIndex(1);
        // Switching relay 4 to zones must enable its greyed ticks at once.
        QVERIFY(RelayZone(form, 4, 1)->isEnabled());
    } else {
        control = RelayZone(form, 2, 4);
        static_cast<QCheckBox*>(control)->click();
    }
    // The full page state after the edit, to compare with the state redo restores.
    const TSettingsState after = SettingsPage(form).State();
    const QString name = QStringLiteral("изменение «%1»").arg(caption);
    QCOMPARE(Caption(undo), QStringLiteral("Отменить ") + name);
    QVERIFY(form.isWindowModified());

    // Undone from another page, the settings page shows the control as it
    // was, in focus, and nothing is unsaved.
    pages->setCurrentIndex(0);
    undo->trigger();
    QCOMPARE(pages->currentWidget(), &SettingsPage(form));
    // QTRY waits until focus has moved to the changed control.
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QVERIFY(!SettingsPage(form).IsSettingsDirty());
    QVERIFY(!form.isWindowModified());
    // The relay views and the zone order must return to exactly how they were, even after the
    // external relays or queue length edits.
    QCOMPARE(ShownRelayRows(form), relayRows);
    QCOMPARE(orders(), ordersBefore);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(Caption(redo), QStringLiteral("Повторить ") + name);
    // The status line reports the undo with the edit's name.
    QCOMPARE(form.StatusText(), QStringLiteral("Отменено: ") + name);

    redo->trigger();
    QVERIFY(SettingsPage(form).State() == after);
    QVERIFY(form.isWindowModified());
    QCOMPARE(form.StatusText(), QStringLiteral("Повторено: ") + name);

    // Undone, the settings save as they were saved before the edit.
    undo->trigger();
    SettingsPage(form).SaveSettings();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(Differences(ReadFileBytes(SettingsPath()), savedBefore), QList<int>());
}

void TestSettingsPage::changesOfOneControlInARowAreOneEdit()
{
    TMainForm& form = FormOn(FileOf(RichSettingsImage(), SettingsV5Size));
    QAction* undo = EditItem(form, 0);
    auto* lcd = SettingsControl<QComboBox>(form, "Яркость LCD");
    auto* slw = SettingsControl<QComboBox>(form, "Яркость вторичных часов");
    // Two changes in a row of the LCD list form one edit, the SLW change a second, and the later
    // LCD change a third. The rich image holds LCD 8 and SLW 2.
    Choose(lcd, "3");
    Choose(lcd, "4");
    Choose(slw, "5");
    Choose(lcd, "1");
    undo->trigger();
    // The last edit is undone first: LCD goes from 1 back to 4.
    QCOMPARE(lcd->currentText(), QStringLiteral("4"));
    undo->trigger();
    QCOMPARE(slw->currentText(), QStringLiteral("2"));
    undo->trigger();
    // The merged pair 3 then 4 undoes in one step, back to the loaded 8. After that no edit is
    // left.
    QCOMPARE(lcd->currentText(), QStringLiteral("8"));
    QVERIFY(!undo->isEnabled());

    // Changed back to what it held, a control leaves no edit behind.
    Choose(slw, "6");
    // Returning SLW to its loaded 2 removes the edit instead of adding a second one.
    Choose(slw, "2");
    QVERIFY(!undo->isEnabled());
    QVERIFY(!form.isWindowModified());

    // A save in between keeps the edits before it apart.
    Choose(slw, "6");
    // The save closes the current edit, so the change to 7 starts a new one.
    SettingsPage(form).SaveSettings();
    Choose(slw, "7");
    undo->trigger();
    // Undo goes back only to 6, the saved value, so the window counts as unmodified.
    QCOMPARE(slw->currentText(), QStringLiteral("6"));
    QVERIFY(!form.isWindowModified());
}

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
