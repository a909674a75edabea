/*
 * Checks the converters that turn a stored key into the matching picker entry and an entry back
 * into its key. Entries are plain texts or DeviceStatusItem objects carried in a QVariant; an
 * invalid QVariant is the answer for no match or unusable input. Texts for
 * DeviceKeySelectedItemConverter divide at the first comma, those for the other two at a colon.
 * The slots with a _data partner run once per row of its table.
 */
#include "Ferolin.Kavendrel/Converters/DeviceKeySelectedItemConverter.h"
#include "Ferolin.Kavendrel/Converters/DeviceKeySelectedItemMultiConverter.h"
#include "Ferolin.Kavendrel/Converters/SplitIdConverter.h"
#include "Ferolin.Kavendrel/Models/DeviceStatusItem.h"

#include <QTest>

using namespace Ferolin::Kavendrel;
using Converters::DeviceKeySelectedItemConverter;
using Converters::DeviceKeySelectedItemMultiConverter;
using Converters::SplitIdConverter;
using Models::DeviceStatusItem;

namespace {

// Stores the pointer as QObject*, the type the expected values share, so QCOMPARE compares the
// objects by address.
QVariant item(DeviceStatusItem* value) { return QVariant::fromValue<QObject*>(value); }

} // namespace

class TestConverters : public QObject {
    Q_OBJECT

private slots:
    void keyToPickerEntry()
    {
        DeviceStatusItem ready(QStringLiteral("X7"), QStringLiteral("X7,Ready"));
        // A key of its own that differs from its text: matched by either.
        DeviceStatusItem odd(QStringLiteral("K"), QStringLiteral("X9,Busy"));
        // Texts and items mixed, with a number that has to be passed over.
        const QVariantList items { QStringLiteral("X1"), item(&ready), QStringLiteral("X3,Ready"), item(&odd), 42 };
        const auto convert = [&](const QVariant& key) { return DeviceKeySelectedItemConverter::Convert(key, items); };

        QCOMPARE(convert(QStringLiteral("X7")), item(&ready));
        QCOMPARE(convert(QStringLiteral("K")), item(&odd));
        // X9 is the part of odd's text before the comma; its key K finds the same item.
        QCOMPARE(convert(QStringLiteral("X9")), item(&odd));
        QCOMPARE(convert(QStringLiteral("X1")), QVariant(QStringLiteral("X1")));
        // A text entry comes back whole, not cut to its key.
        QCOMPARE(convert(QStringLiteral("X3")), QVariant(QStringLiteral("X3,Ready")));
        // Prefixes of keys, other letter case, blanks and non-texts find nothing.
        QCOMPARE(convert(QStringLiteral("X")), QVariant());
        QCOMPARE(convert(QStringLiteral("x7")), QVariant());
        QCOMPARE(convert(QStringLiteral("  ")), QVariant());
        QCOMPARE(convert(42), QVariant());
        QCOMPARE(DeviceKeySelectedItemConverter::Convert(QStringLiteral("X7"), std::nullopt), QVariant());
    }

    void pickerEntryToKey_data()
    {
        QTest::addColumn<QVariant>("entry");
        QTest::addColumn<QVariant>("key");
        QTest::newRow("entry text") << QVariant(QStringLiteral("X7,Ready")) << QVariant(QStringLiteral("X7"));
        QTest::newRow("more commas") << QVariant(QStringLiteral("X7,Ready,5")) << QVariant(QStringLiteral("X7"));
        QTest::newRow("no comma") << QVariant(QStringLiteral("X7")) << QVariant(QStringLiteral("X7"));
        // A comma at position 0 leaves no key before it, so the text stays whole.
        QTest::newRow("starts with a comma") << QVariant(QStringLiteral(",Ready")) << QVariant(QStringLiteral(",Ready"));
        QTest::newRow("a number") << QVariant(7) << QVariant();
        QTest::newRow("nothing") << QVariant() << QVariant();
    }

    void pickerEntryToKey()
    {
        QFETCH(QVariant, entry);
        QFETCH(QVariant, key);
        QCOMPARE(DeviceKeySelectedItemConverter::ConvertBack(entry), key);
        // A listed item gives its key; this check does not depend on the row.
        DeviceStatusItem listed(QStringLiteral("X7"), QStringLiteral("X7,Ready"));
        QCOMPARE(DeviceKeySelectedItemConverter::ConvertBack(item(&listed)), QVariant(QStringLiteral("X7")));
    }

    void keyAndListToEntry_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QVariant>("entry");
        // The order matters: matching by prefix alone would answer 12:Ann for the key 1, and 1:Bo
        // stands before the bare 1 to show that the first match wins.
        const QVariant texts = QStringList { "12:Ann", "1:Bo", "1" };
        QTest::newRow("id and name") << QVariantList { "1", texts } << QVariant(QStringLiteral("1:Bo"));
        QTest::newRow("first match") << QVariantList { "12", texts } << QVariant(QStringLiteral("12:Ann"));
        QTest::newRow("plain id") << QVariantList { "1", QStringList { "1", "1:Bo" } } << QVariant(QStringLiteral("1"));
        // The number 3 is skipped although it equals the key as text.
        QTest::newRow("mixed list") << QVariantList { "3", QVariantList { 3, "3:Cy" } } << QVariant(QStringLiteral("3:Cy"));
        QTest::newRow("no match") << QVariantList { "2", texts } << QVariant();
        QTest::newRow("comma is no separator here") << QVariantList { "1", QStringList { "1,Bo" } } << QVariant();
        QTest::newRow("empty key") << QVariantList { "", texts } << QVariant();
        QTest::newRow("key no text") << QVariantList { 1, texts } << QVariant();
        // A single text in place of a list is not searched.
        QTest::newRow("no list") << QVariantList { "1", QStringLiteral("1:Bo") } << QVariant();
        QTest::newRow("one value") << QVariantList { "1" } << QVariant();
    }

    void keyAndListToEntry()
    {
        QFETCH(QVariantList, values);
        QFETCH(QVariant, entry);
        QCOMPARE(DeviceKeySelectedItemMultiConverter::Convert(values), entry);
    }

    void teamTextToId_data()
    {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("id");
        QTest::newRow("id and name") << QVariant(QStringLiteral("11:Ann")) << QVariant(QStringLiteral("11"));
        QTest::newRow("name with a colon") << QVariant(QStringLiteral("11:A:B")) << QVariant(QStringLiteral("11"));
        QTest::newRow("no colon") << QVariant(QStringLiteral("11")) << QVariant(QStringLiteral("11"));
        QTest::newRow("starts with a colon") << QVariant(QStringLiteral(":Ann")) << QVariant(QStringLiteral(":Ann"));
        // An empty text stays an empty text, unlike a number, which gives an invalid QVariant.
        QTest::newRow("empty") << QVariant(QString()) << QVariant(QString());
        QTest::newRow("a number") << QVariant(11) << QVariant();
    }

    void teamTextToId()
    {
        QFETCH(QVariant, text);
        QFETCH(QVariant, id);
        QCOMPARE(SplitIdConverter::Convert(text), id);
        // The way back changes nothing: 11:Ann stays 11:Ann, and a number stays a number.
        QCOMPARE(SplitIdConverter::ConvertBack(text), text);
    }
};

QTEST_MAIN(TestConverters)
#include "tst_Converters.moc"
