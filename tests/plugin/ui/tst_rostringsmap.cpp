// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/krostringsmapimpl.h"

#include "foliotest.h"
#include "kcomptr.h"

// Checks a string map, offered through a COM-style interface, that behaves as an ordered list of
// key and value pairs. Pairs are added with setValue and read back by index, by key or as one
// text, with results handed out through KBstr holders and success told by HRESULT. Repeated keys
// are kept and lookups take the first match. The map is not reference counted, so each test can
// simply keep it on the stack.
class tst_ROStringsMap : public QObject
{
    Q_OBJECT
private slots:
    void answersItsInterfaces_data();
    void answersItsInterfaces();
    void doesNotCountReferences();
    void keepsPairsInOrderOfAdding();
    void findsTheFirstOfARepeatedKey();
    void comparesKeysExactly_data();
    void comparesKeysExactly();
    void refusesIndicesPastTheEnd();
    void storesNullAsEmpty();
    void answersConstantsInTheReservedSlots();
    void writesEveryPairAsALine_data();
    void writesEveryPairAsALine();
};

// QTest columns and QFETCH carry values through QVariant, which needs KIID known as a metatype
// before its first use.
Q_DECLARE_METATYPE(KIID)

void tst_ROStringsMap::answersItsInterfaces_data()
{
    QTest::addColumn<KIID>("iid");
    QTest::addColumn<bool>("answered");
    QTest::addRow("IROStringsMap") << kiidOf<IROStringsMap>() << true;
    QTest::addRow("IUnknown") << kiidOf<IUnknown>() << true;
    // Differs from the standard IUnknown id only in the first group, so a comparison that skipped
    // that part would be caught.
    QTest::addRow("other") << kiidFromString("{00000001-0000-0000-C000-000000000046}") << false;
}

void tst_ROStringsMap::answersItsInterfaces()
{
    QFETCH(KIID, iid);
    QFETCH(bool, answered);
    KROStringsMapImpl map;
    // Starts non-null so the refused case proves that QueryInterface clears the pointer itself.
    void* object = reinterpret_cast<void*>(1);
    const HRESULT hr = map.QueryInterface(iid, &object);
    if (answered) {
        QCOMPARE(hr, S_OK);
        // The cast goes through the interface first, because a base subobject may have a different
        // address from the whole object.
        QCOMPARE(object, static_cast<void*>(static_cast<IROStringsMap*>(&map)));
    } else {
        QCOMPARE(hr, E_NOINTERFACE);
        QCOMPARE(object, nullptr);
    }
}

void tst_ROStringsMap::doesNotCountReferences()
{
    KROStringsMapImpl map;
    QCOMPARE(map.AddRef(), 2u);
    // The same answer twice shows the number is a constant rather than a running count.
    QCOMPARE(map.AddRef(), 2u);
    QCOMPARE(map.Release(), 1u);
    // A smart pointer's release must leave the frame-owned map alone.
    {
        KComPtr<IROStringsMap> p(&map);
        QVERIFY(p);
    }
    // Using the map after the smart pointer is gone shows that its release destroyed nothing.
    map.setValue(QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(map.count(), 1);
}

void tst_ROStringsMap::keepsPairsInOrderOfAdding()
{
    KROStringsMapImpl map;
    // Added in reverse alphabetical order, so a container that sorted its keys would fail the
    // index checks below.
    map.setValue(u"b", u"2");
    map.setValue(u"a", u"1");
    std::uint32_t count = 0;
    QCOMPARE(map.getCount(&count), S_OK);
    QCOMPARE(count, 2u);
    KBstr key, value;
    QCOMPARE(map.keyAt(0, key.put()), S_OK);
    QCOMPARE(key.toQString(), QStringLiteral("b"));
    QCOMPARE(map.valueAt(1, value.put()), S_OK);
    QCOMPARE(value.toQString(), QStringLiteral("1"));
    QCOMPARE(map.indexOf(u"a"), 1);
}

void tst_ROStringsMap::findsTheFirstOfARepeatedKey()
{
    KROStringsMapImpl map;
    map.setValue(u"Tips", u"first");
    map.setValue(u"Tips", u"second");
    // Setting an existing key appends a second pair; it does not replace the first.
    QCOMPARE(map.count(), 2);
    KBstr value;
    QCOMPARE(map.value(u"Tips", value.put()), S_OK);
    QCOMPARE(value.toQString(), QStringLiteral("first"));
    QCOMPARE(map.indexOf(u"Tips"), 0);
    // The free helper must pick the same pair as the member lookup.
    QCOMPARE(kMapValue(&map, QStringLiteral("Tips")), QStringLiteral("first"));
}

void tst_ROStringsMap::comparesKeysExactly_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addRow("same") << "Title" << true;
    QTest::addRow("other case") << "title" << false;
    QTest::addRow("prefix") << "Tit" << false;
    QTest::addRow("longer") << "Titles" << false;
    QTest::addRow("empty") << "" << false;
}

void tst_ROStringsMap::comparesKeysExactly()
{
    QFETCH(QString, key);
    QFETCH(bool, found);
    KROStringsMapImpl map;
    map.setValue(u"Title", u"x");
    KBstr wide(key);
    KBstr value;
    // A missing key gives E_FAIL, unlike a bad index, which has its own error code.
    QCOMPARE(map.value(wide.get(), value.put()), found ? S_OK : E_FAIL);
    QCOMPARE(map.indexOf(wide.get()), found ? 0 : -1);

    // With no pairs every key must fail, including the one that matches in the other map.
    KROStringsMapImpl empty;
    QCOMPARE(empty.value(wide.get(), value.put()), E_FAIL);
}

void tst_ROStringsMap::refusesIndicesPastTheEnd()
{
    KROStringsMapImpl map;
    map.setValue(u"k", u"v");
    KBstr out;
    // One pair is stored, so 0 is the only valid index and 1 is the first refused one. The output
    // must stay null on refusal.
    QCOMPARE(map.keyAt(1, out.put()), KROSTRINGSMAP_E_INDEX);
    QCOMPARE(out.get(), nullptr);
    QCOMPARE(map.valueAt(7, out.put()), KROSTRINGSMAP_E_INDEX);
    QCOMPARE(out.get(), nullptr);
}

void tst_ROStringsMap::storesNullAsEmpty()
{
    KROStringsMapImpl map;
    map.setValue(nullptr, u"v");
    map.setValue(u"k", nullptr);
    KBstr s;
    QCOMPARE(map.keyAt(0, s.put()), S_OK);
    // A null and an empty QString compare equal, so the raw pointer is checked separately to prove
    // a real empty string came back.
    QVERIFY(s.get());
    QCOMPARE(s.toQString(), QString());
    QCOMPARE(map.value(u"k", s.put()), S_OK);
    QVERIFY(s.get());
    QCOMPARE(s.toQString(), QString());
}

void tst_ROStringsMap::answersConstantsInTheReservedSlots()
{
    KROStringsMapImpl map;
    QCOMPARE(map.reserved1(), E_NOTIMPL);
    QCOMPARE(map.reserved2(), 0xFFFFFFFFu);
}

void tst_ROStringsMap::writesEveryPairAsALine_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("text");
    QTest::addRow("none") << QStringList() << QString();
    QTest::addRow("two") << QStringList{"Tips", "Hello", "ShowCancel", "true"}
                         << "Tips=Hello\r\nShowCancel=true\r\n";
    // Nothing is escaped or merged: the value "b=c" is written as it stands, giving "a=b=c", and
    // both pairs with key "a" keep their own lines.
    QTest::addRow("repeated and empty") << QStringList{"a", "", "a", "b=c"} << "a=\r\na=b=c\r\n";
}

void tst_ROStringsMap::writesEveryPairAsALine()
{
    QFETCH(QStringList, pairs);
    QFETCH(QString, text);
    KROStringsMapImpl map;
    // The list holds keys and values alternately. The i + 1 bound skips the loop for an empty list
    // and ignores a key left without a value.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        map.setValue(pairs.at(i), pairs.at(i + 1));
    KBstr out;
    // An empty map still succeeds and yields empty text, while each pair, the last included, ends
    // with a line break.
    QCOMPARE(map.toString(out.put()), S_OK);
    QCOMPARE(out.toQString(), text);
}

FOLIO_TEST_MAIN(tst_ROStringsMap)
#include "tst_rostringsmap.moc"
