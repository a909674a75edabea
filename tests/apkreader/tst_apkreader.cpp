// The package reader end to end: the fixture packages and framework-res.apk against aapt's
// reading of them, the archive walk, the summary rules, and hostile packages.

#include "AaptReference.h"
#include "ChunkWriter.h"
#include "ZipWriter.h"

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/Utils/ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Ferolin::ApkReader;
using namespace ApkTest;

namespace {

// Tests that need this package skip when the file is absent, so a machine without it reports a
// skip rather than a failure.
const QString Framework = QStringLiteral("/usr/share/android-framework-res/framework-res.apk");
const QString AndroidNamespace = QStringLiteral("http://schemas.android.com/apk/res/android");

// KAVENDREL_APK_FIXTURES has to expand to a string literal, because it is joined to "/built/" by
// the compiler's concatenation of adjacent literals.
QString fixture(const QString& name)
{
    return QStringLiteral(KAVENDREL_APK_FIXTURES "/built/") + name;
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives aapt's standard output as text. An empty result also stands for "aapt is not on the PATH",
// and frameworkRes() relies on that to skip its comparison.
QString aapt(const QStringList& arguments)
{
    const QString aapt = QStandardPaths::findExecutable(QStringLiteral("aapt"));
    if (aapt.isEmpty())
        return QString();
    QProcess process;
    process.start(aapt, arguments);
    // Without this wait the read below would return just what had arrived so far. The limit is 60
    // seconds.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Goes through the overload of Read that takes a device, so a package built in memory needs no
// file. The data has to be set before the buffer is opened, since QBuffer ignores setData on an
// open device.
ApkInfo readBytes(const QByteArray& package)
{
    QBuffer device;
    device.setData(package);
    device.open(QIODevice::ReadOnly);
    return ApkReader().Read(device);
}

// Turns an exception into its text so that a test can compare messages with QCOMPARE.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    // A call that throws nothing yields this marker instead of an empty string, so it cannot be
    // mistaken for an exception with an empty message.
    return QStringLiteral("<no failure>");
}

// The package with some entries replaced.
QByteArray repacked(const QString& path, const QMap<QString, QByteArray>& replace)
{
    Utils::ZipArchive archive = Utils::ZipArchive::OpenFile(path);
    QList<ZipItem> items;
    // Walking by index keeps the archive's order, which matters to the reader because a later
    // entry replaces an earlier one of the same name. A name in the replacement map that the
    // archive lacks is ignored, not added.
    for (qint64 i = 0; i < archive.EntryCount(); ++i) {
        const QString name = archive.EntryName(i);
        items.append({name, replace.contains(name) ? replace.value(name) : archive.Read(i), false});
    }
    return MakeZip(items);
}

// Hands a test the raw bytes of one entry, so that it can call the table reader or the XML
// converter directly and compare the outcome with what ApkReader gives.
QByteArray entryBytes(const QString& path, const QString& name)
{
    Utils::ZipArchive archive = Utils::ZipArchive::OpenFile(path);
    return archive.Read(name);
}

// Walks both trees in step, depth first, and carries the path down so that a mismatch can be
// located, for example at /manifest/application. A failed check returns from the current call
// only, so whoever calls this has to look at QTest::currentTestFailed() before going on.
void compareTrees(const XmlElement& ours, const AaptElement& theirs, const QString& path)
{
    const QString here = path + QLatin1Char('/') + theirs.name;
    QCOMPARE(ours.Name(), theirs.name);
    QList<QPair<QString, QString>> attributes;
    for (const XmlAttribute& a : ours.Attributes())
        attributes.append({a.Name(), a.Value});
    // Attributes are compared as name and value pairs in document order, so a different order
    // fails too. Namespaces and prefixes take no part.
    if (attributes != theirs.attributes)
        QFAIL(qPrintable(QStringLiteral("attributes of %1 differ").arg(here)));
    const auto children = ours.ChildElements();
    // Equal sizes are established before the loop, which indexes both child lists with the same i.
    QCOMPARE(children.size(), theirs.children.size());
    for (int i = 0; i < children.size(); ++i) {
        // A check that fails in the nested call ends that call alone. Without the test after it,
        // the loop would go on to the next siblings and report further mismatches.
        compareTrees(children[i], *theirs.children[i], here);
        if (QTest::currentTestFailed())
            return;
    }
}

// The two flags switch off the comparisons in which the summary differs from aapt by design: the
// ABIs when nativeCode is false and the label when label is false. Like compareTrees, it returns
// early on a mismatch and leaves the caller to notice.
void compareWithBadging(const ApkInfo& info, const Badging& aapt, bool nativeCode, bool label = true)
{
    QCOMPARE(info.PackageName, aapt.package);
    QCOMPARE(info.VersionCode.toLongLong(nullptr, 0), aapt.versionCode.toLongLong()); // "0x10" is 16
    QCOMPARE(info.VersionName, aapt.versionName);
    QCOMPARE(info.MinSdkVersion, aapt.sdkVersion);
    QCOMPARE(info.TargetSdkVersion, aapt.targetSdkVersion);
    QCOMPARE(info.Permissions, aapt.permissions);
    if (label)
        QCOMPARE(info.Label, aapt.label);
    if (nativeCode) {
        // The ABIs are sorted so that the iteration order of SupportedAbis has no effect. The
        // reference list has to be in sorted order as well.
        QStringList abis(info.SupportedAbis.begin(), info.SupportedAbis.end());
        abis.sort();
        QCOMPARE(abis, aapt.nativeCode);
    }
}

// Compares two summaries field by field, with the one under test first and the expected one
// second. A field added to ApkInfo needs a line here, or a difference in it goes unseen.
void compareInfo(const ApkInfo& a, const ApkInfo& b)
{
    QCOMPARE(a.PackageName, b.PackageName);
    QCOMPARE(a.VersionName, b.VersionName);
    QCOMPARE(a.VersionCode, b.VersionCode);
    QCOMPARE(a.MinSdkVersion, b.MinSdkVersion);
    QCOMPARE(a.TargetSdkVersion, b.TargetSdkVersion);
    QCOMPARE(a.Permissions, b.Permissions);
    QCOMPARE(a.Label, b.Label);
    QCOMPARE(a.Labels, b.Labels);
    QCOMPARE(a.Icon, b.Icon);
    QCOMPARE(a.Icons, b.Icons);
    QCOMPARE(a.Locales, b.Locales);
    QCOMPARE(a.Densities, b.Densities);
    QCOMPARE(a.SupportedAbis, b.SupportedAbis);
    QCOMPARE(a.LaunchableActivity, b.LaunchableActivity);
}

// A handler that names no entries, so the reader hands it the whole table.
struct CountingHandler : IApkInfoHandler {
    // Points at a counter owned by the test. The reader owns the handler, so the result has to be
    // written to something that outlives both.
    qsizetype* entries;
    explicit CountingHandler(qsizetype* out) : entries(out) {}
    // The count is set back to zero first, so it describes the latest read instead of adding up
    // over several.
    void Execute(const XmlDocument&, const Arsc::ArscFile& resources, ApkInfo&) override
    {
        *entries = 0;
        for (const auto& package : resources.Packages) {
            for (const auto& table : package.Tables)
                *entries += table.Entries.size();
        }
    }
};

struct ReaderWithCounter : ApkReader {
    qsizetype* entries;
    explicit ReaderWithCounter(qsizetype* out) : entries(out) {}
    // Adds the counter to the standard handlers instead of replacing them. The standard one still
    // names its entries, so this also shows that one handler without such a list is enough for the
    // whole table to be read.
    std::vector<std::unique_ptr<IApkInfoHandler>> getApkInfoHandlers() const override
    {
        auto handlers = ApkReader::getApkInfoHandlers();
        handlers.push_back(std::make_unique<CountingHandler>(entries));
        return handlers;
    }
};

// A handler that cuts the package file short once the reader holds its entries, as
// someone copying a new package over it would.
struct CuttingHandler : IApkInfoHandler {
    QString path;
    explicit CuttingHandler(QString file) : path(std::move(file)) {}
    void Execute(const XmlDocument&, const Arsc::ArscFile&, ApkInfo&) override {}
    // Used as a hook: it runs after the manifest has been converted, since that is its argument,
    // and before the selected entries are read. Returning an empty set rather than no value
    // matters, because no value would ask for the whole table.
    std::optional<QSet<quint32>> EntriesNeeded(const XmlDocument&) const override
    {
        // Shrinking a file does not unmap it, but its pages are gone. On Linux, touching one of
        // them raises SIGBUS instead of returning an error, which is the situation the test wants
        // to provoke.
        QFile::resize(path, 0);
        return QSet<quint32>();
    }
};

struct ReaderThatCuts : ApkReader {
    QString path;
    explicit ReaderThatCuts(QString file) : path(std::move(file)) {}
    // Keeps the standard handlers, so the read is an ordinary one up to the moment the file is
    // cut.
    std::vector<std::unique_ptr<IApkInfoHandler>> getApkInfoHandlers() const override
    {
        auto handlers = ApkReader::getApkInfoHandlers();
        handlers.push_back(std::make_unique<CuttingHandler>(path));
        return handlers;
    }
};

// Documents for the summary rules, built directly.
struct ManifestBuilder {
    // Has to stay declared before root: members are initialised in declaration order, and root's
    // initialiser already appends to the document.
    XmlDocument document;
    XmlElement root = document.AppendElement(std::nullopt, {}, QStringLiteral("manifest"), {});
    // Appends a child and puts each attribute in the android namespace. To test an attribute
    // without that namespace, append it to the document directly, as labelsAndIcons() does.
    XmlElement Add(const XmlElement& parent, const QString& name, const QList<QPair<QString, QString>>& attributes = {})
    {
        XmlElement element = document.AppendElement(parent, {}, name, {});
        for (const auto& [key, value] : attributes)
            document.AppendAttribute(element, {QStringLiteral("android"), key, AndroidNamespace, value});
        return element;
    }
};

// Builds a value that refers to a string by its position in the table file's global pool. The
// index has to match the list given to tableWithStrings: with {"Default", "res/a.png"},
// stringValue(1) means "res/a.png".
Res::Res_value stringValue(quint32 index)
{
    Res::Res_value value;
    value.dataType = Res::ValueType::TYPE_STRING;
    value.data = index;
    return value;
}

// Builds one configuration's table without going through bytes. Language and country are
// two-letter codes or "", and density 0 means that none is stated.
Arsc::ArscTable tableFor(const char* language, const char* country, quint16 density,
                         const QList<std::pair<quint32, Res::Res_value>>& entries)
{
    Arsc::ArscTable table;
    // The inner condition keeps the code from reading past the terminator: "zh" gives {'z', 'h'},
    // while "" has no second character to read and gives {0, 0}.
    table.Config.language = {char16_t(language[0]), char16_t(language[0] ? language[1] : 0)};
    table.Config.country = {char16_t(country[0]), char16_t(country[0] ? country[1] : 0)};
    table.Config.density = density;
    for (const auto& [id, value] : entries)
        table.Entries.insert(id, value);
    return table;
}

Arsc::ArscFile tableWithStrings(const QStringList& strings, const QList<Arsc::ArscTable>& tables)
{
    // A real chunk is written and read back to obtain a filled string pool, so strings keep their
    // list positions as indexes. The package it brings along has no tables of its own; the line
    // below puts the hand-built ones in. 0x7F is the package number, the top byte of identifiers
    // such as 0x7F020000.
    Arsc::ArscFile file = ArscReader::Read(Table(StringPool(strings), {PackageChunk(0x7F, QStringLiteral("p"), {})}));
    file.Packages[0].Tables = tables;
    return file;
}

} // namespace

// Expected values come from three places: aapt's output, stored beside the fixtures or produced on
// the spot, a read of the whole table to check the selective read against, and manifests and
// tables built in memory for single rules. A function ending in _data fills the rows for the test
// of the same name, which Qt Test then runs once per row. Helpers that contain QCOMPARE cannot end
// the calling test, hence the currentTestFailed() checks after them.
class TestApkReader : public QObject {
    Q_OBJECT

private slots:
    void agreesWithAapt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nativeCode");
        QTest::addColumn<bool>("label");
        QTest::newRow("full") << "full" << true << true;
        QTest::newRow("full-utf16") << "full-utf16" << true << true;
        // aapt takes lib/readme.txt for an ABI named "readme.txt", and shows a literal label;
        // the summary names no such ABI and takes labels from the resource table only.
        QTest::newRow("literal") << "literal" << false << false;
    }
    // Compares with text stored beside the fixtures, so aapt need not be installed. The badging
    // text covers the summary and the xmltree text covers the converted manifest.
    void agreesWithAapt()
    {
        QFETCH(QString, name);
        QFETCH(bool, nativeCode);
        QFETCH(bool, label);
        const QString apk = fixture(name + QStringLiteral(".apk"));
        const ApkInfo info = ApkReader().Read(apk);
        compareWithBadging(info, ParseBadging(ReadText(fixture(name + QStringLiteral(".badging.txt")))), nativeCode, label);
        if (QTest::currentTestFailed())
            return;

        const auto theirs = ParseXmltree(ReadText(fixture(name + QStringLiteral(".xmltree.txt"))));
        // The parser's result is checked before it is dereferenced below, so reference text that
        // yields no tree is a failed test and not a crash.
        QVERIFY(theirs);
        const XmlDocument ours = BinaryXmlConvert::ToXmlDocument(entryBytes(apk, QStringLiteral("AndroidManifest.xml")));
        compareTrees(*ours.DocumentElement(), *theirs, QString());
    }

    void summaryOfTheFixtures()
    {
        const ApkInfo full = ApkReader().Read(fixture(QStringLiteral("full.apk")));
        // The version code keeps the spelling of the manifest and is not turned into a decimal
        // number.
        QCOMPARE(full.VersionCode, QStringLiteral("0x10"));
        // Just the labels with a locale are listed here; the one without a locale goes to Label.
        QCOMPARE(full.Labels, (QMap<QString, QString>{{QStringLiteral("fr"), QStringLiteral("Appli complète")},
                                                      {QStringLiteral("zh-CN"), QStringLiteral("完整示例")},
                                                      {QStringLiteral("sr"), QStringLiteral("Potpuni primer")}}));
        QCOMPARE(full.Locales, (QStringList{QStringLiteral("fr"), QStringLiteral("sr"), QStringLiteral("zh-CN")}));
        QCOMPARE(full.Densities, (QStringList{QStringLiteral("160"), QStringLiteral("240"), QStringLiteral("480"), QStringLiteral("65534")}));
        QCOMPARE(full.Icons, (QMap<QString, QString>{{QStringLiteral("160"), QStringLiteral("res/mipmap-mdpi-v4/ic_launcher.png")},
                                                     {QStringLiteral("240"), QStringLiteral("res/mipmap-hdpi-v4/ic_launcher.png")},
                                                     {QStringLiteral("480"), QStringLiteral("res/mipmap-xxhdpi-v4/ic_launcher.png")},
                                                     {QStringLiteral("65534"), QStringLiteral("res/mipmap-anydpi-v26/ic_launcher.xml")}}));
        QCOMPARE(full.Icon, QStringLiteral("res/mipmap-xxhdpi-v4/ic_launcher.png")); // the densest raster beats the vector
        QCOMPARE(full.LaunchableActivity, QStringLiteral("com.ferolin.fixture.full.MainActivity"));

        const ApkInfo literal = ApkReader().Read(fixture(QStringLiteral("literal.apk")));
        QCOMPARE(literal.Label, QString()); // a literal label is no resource
        QVERIFY(literal.Labels.isEmpty());
        QCOMPARE(literal.Icons, (QMap<QString, QString>{{QStringLiteral("default"), QStringLiteral("res/drawable/icon.png")}}));
        QCOMPARE(literal.Icon, QStringLiteral("res/drawable/icon.png"));
        // The name stays as the manifest writes it: a leading dot is not completed with the
        // package name.
        QCOMPARE(literal.LaunchableActivity, QStringLiteral(".First"));
        // The archive does contain lib/readme.txt, but a file directly under lib names no ABI.
        QVERIFY(literal.SupportedAbis.isEmpty());
        QVERIFY(literal.Locales.isEmpty());
        QVERIFY(literal.Densities.isEmpty());
    }

    void summaryFromTheNamedEntriesAlone_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* name : {"full.apk", "full-utf16.apk", "literal.apk"})
            QTest::newRow(name) << fixture(QString::fromLatin1(name));
        QTest::newRow("framework-res.apk") << Framework;
    }
    void summaryFromTheNamedEntriesAlone()
    {
        // The reader reads only the entries the handler names; the summary is the one the
        // whole table gives.
        QFETCH(QString, path);
        if (!QFile::exists(path))
            QSKIP("framework-res.apk is not installed (package android-framework-res)");
        const XmlDocument manifest = BinaryXmlConvert::ToXmlDocument(entryBytes(path, QStringLiteral("AndroidManifest.xml")));
        const QByteArray table = entryBytes(path, QStringLiteral("resources.arsc"));
        ApkInfoHandler handler;
        // The same set the reader would ask for. No value here would mean "read everything", and
        // there would be no selective read left to compare.
        const auto ids = handler.EntriesNeeded(manifest);
        QVERIFY(ids);
        ApkInfo whole;
        handler.Execute(manifest, ArscReader::Read(table), whole);
        ApkInfo selected;
        handler.Execute(manifest, ArscReader::ReadSelected(table, *ids), selected);
        compareInfo(selected, whole);
        if (QTest::currentTestFailed())
            return;
        ApkInfo read = ApkReader().Read(path);
        // ABIs come from the names of the archive's entries, not from the manifest or the table.
        // The summary made by calling the handler directly has none, so they are removed before
        // the comparison.
        read.SupportedAbis.clear();
        compareInfo(read, whole);

        // A handler that names nothing is handed every entry.
        qsizetype entries = -1;
        // The count starts at -1, which no table can give, so a handler that was never run cannot
        // pass for one that saw an empty table.
        ReaderWithCounter counting(&entries);
        counting.Read(path);
        qsizetype all = 0;
        for (const auto& package : ArscReader::Read(table).Packages) {
            for (const auto& t : package.Tables)
                all += t.Entries.size();
        }
        QCOMPARE(entries, all);
    }

    // The string is 4,000 times ten digits, 40,000 characters, which is more than 15 bits can
    // state.
    void longStrings()
    {
        QString expected;
        for (int i = 0; i < 4000; ++i)
            expected += QStringLiteral("0123456789");
        // Finds the string by how it begins, because the UTF-8 pool holds a shortened one and
        // comparing with the full text would miss it. No match gives an empty string, which then
        // fails the comparison.
        const auto find = [](const Arsc::ArscFile& table, const QString& prefix) {
            for (qsizetype i = 0; i < table.GlobalStringPool.StringCount(); ++i) {
                const QString s = table.GlobalStringPool.GetString(quint32(i));
                if (s.startsWith(prefix))
                    return s;
            }
            return QString();
        };
        // UTF-16 pools hold it whole, with the two-unit length form.
        const auto utf16 = ArscReader::Read(entryBytes(fixture(QStringLiteral("full-utf16.apk")), QStringLiteral("resources.arsc")));
        // Makes sure that the fixture really has the encoding this half of the test is about.
        QVERIFY(!utf16.GlobalStringPool.IsUtf8());
        QCOMPARE(find(utf16, QStringLiteral("0123456789")), expected);
        // The UTF-8 form cannot state more than 32,767 bytes; aapt writes 40,000 into 15 bits
        // (0x9C40 as 0x1C40), and the reader takes the 7,232 bytes the length says.
        const auto utf8 = ArscReader::Read(entryBytes(fixture(QStringLiteral("full.apk")), QStringLiteral("resources.arsc")));
        QVERIFY(utf8.GlobalStringPool.IsUtf8());
        // Digits take one byte each in UTF-8, so 7,232 bytes are also 7,232 characters: 40,000
        // less the 32,768 of the lost sixteenth bit.
        QCOMPARE(find(utf8, QStringLiteral("0123456789")), expected.left(0x1C40));
    }

    // The literal values belong to one release of the framework package, API level 29. Another
    // release installed at that path needs other values here.
    void frameworkRes()
    {
        if (!QFile::exists(Framework))
            QSKIP("framework-res.apk is not installed (package android-framework-res)");
        ApkReader reader;
        const ApkInfo info = reader.Read(Framework);
        QCOMPARE(info.PackageName, QStringLiteral("android"));
        QCOMPARE(info.VersionCode, QStringLiteral("29"));
        QCOMPARE(info.VersionName, QStringLiteral("10.0.0"));
        QCOMPARE(info.Permissions.size(), 14);
        QCOMPARE(info.Label, QStringLiteral("Android System"));
        QCOMPARE(info.Labels.value(QStringLiteral("de")), QStringLiteral("Android-System"));
        QCOMPARE(info.Icon, QStringLiteral("res/drawable-xxhdpi-v4/ic_launcher_android.png"));

        // aapt is run on the installed package here, unlike for the fixtures. The checks above
        // have already run by the time a missing aapt skips the rest.
        const QString badging = aapt({QStringLiteral("dump"), QStringLiteral("badging"), Framework});
        if (badging.isEmpty())
            QSKIP("aapt is not installed: the comparison with it is skipped");
        compareWithBadging(info, ParseBadging(badging), true);
        if (QTest::currentTestFailed())
            return;
        const auto theirs = ParseXmltree(aapt({QStringLiteral("dump"), QStringLiteral("xmltree"), Framework,
                                               QStringLiteral("AndroidManifest.xml")}));
        QVERIFY(theirs);
        const XmlDocument ours = BinaryXmlConvert::ToXmlDocument(entryBytes(Framework, QStringLiteral("AndroidManifest.xml")));
        compareTrees(*ours.DocumentElement(), *theirs, QString());
    }

    // The device belongs to the caller: Read has to leave it open, which the last check confirms.
    void readsFromADevice()
    {
        QFile file(fixture(QStringLiteral("full.apk")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ApkInfo info = ApkReader().Read(file);
        QCOMPARE(info.PackageName, QStringLiteral("com.ferolin.fixture.full"));
        QCOMPARE(info.Icons.size(), 4);
        QVERIFY(file.isOpen());
    }

    // An empty failure means that the package must read successfully. The contents are taken from
    // the literal fixture, which is why a success is recognised by that fixture's package name.
    void archiveWalk_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("abis");
        const QByteArray manifest = entryBytes(fixture(QStringLiteral("literal.apk")), QStringLiteral("AndroidManifest.xml"));
        const QByteArray table = entryBytes(fixture(QStringLiteral("literal.apk")), QStringLiteral("resources.arsc"));
        const QString noManifest = QStringLiteral("can not find 'AndroidManifest.xml' in apk file.");
        const QString noTable = QStringLiteral("can not find 'resources.arsc' in apk file.");

        QTest::newRow("no resource table") << MakeZip({{QStringLiteral("AndroidManifest.xml"), manifest}}) << noTable << QStringList();
        // With both files missing, the message about the manifest is the one expected, so the
        // order of the reader's two checks is part of the contract.
        QTest::newRow("neither file") << MakeZip({{QStringLiteral("classes.dex"), "dex"}}) << noManifest << QStringList();
        QTest::newRow("manifest only below the root")
            << MakeZip({{QStringLiteral("assets/AndroidManifest.xml"), manifest}, {QStringLiteral("resources.arsc"), table}})
            << noManifest << QStringList();
        QTest::newRow("names in any letter case")
            << MakeZip({{QStringLiteral("ANDROIDMANIFEST.XML"), manifest}, {QStringLiteral("Resources.ARSC"), table}})
            << QString() << QStringList();
        // The first entry is no XML at all, so the read would throw if the earlier entry were
        // kept. The names differ in letter case and still count as the same file.
        QTest::newRow("a later entry replaces an earlier one")
            << MakeZip({{QStringLiteral("androidmanifest.xml"), "garbage"}, {QStringLiteral("AndroidManifest.xml"), manifest},
                        {QStringLiteral("resources.arsc"), table}})
            << QString() << QStringList();
        // Only two ABIs remain. arm64-v8a occurs twice and counts once; the others drop out
        // because there is no directory below lib (readme.txt), lib is in capitals, the ABI name
        // is empty, or lib is not at the root of the archive.
        QTest::newRow("native libraries")
            << MakeZip({{QStringLiteral("AndroidManifest.xml"), manifest}, {QStringLiteral("resources.arsc"), table},
                        {QStringLiteral("lib/arm64-v8a/libx.so"), "x"}, {QStringLiteral("lib/armeabi-v7a/liby.so"), "y"},
                        {QStringLiteral("lib/arm64-v8a/libz.so"), "z"}, {QStringLiteral("lib/readme.txt"), "r"},
                        {QStringLiteral("LIB/x86/libz.so"), "z"}, {QStringLiteral("lib//libw.so"), "w"},
                        {QStringLiteral("assets/lib/x86_64/liba.so"), "a"}})
            << QString() << QStringList{QStringLiteral("arm64-v8a"), QStringLiteral("armeabi-v7a")};
    }
    void archiveWalk()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, failure);
        QFETCH(QStringList, abis);
        // Failing rows end here, since there is no summary to examine.
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf([&] { readBytes(package); }), failure);
            return;
        }
        const ApkInfo info = readBytes(package);
        QCOMPARE(info.PackageName, QStringLiteral("com.ferolin.fixture.literal"));
        QStringList got(info.SupportedAbis.begin(), info.SupportedAbis.end());
        got.sort();
        QCOMPARE(got, abis);
    }

    void archiveWalkComparesNamesBeyondAsciiAsText()
    {
        // The walk compares ASCII names byte by byte; any other name goes to CheckIsResources,
        // whose case folding takes the long s for an s.
        const QString longS = QStringLiteral("re\u017Fources.arsc");
        QVERIFY(ApkReader::CheckIsResources(longS));
        QBuffer device;
        device.setData(MakeZip({{longS, "t"}, {QStringLiteral("r\u00E9sources.arsc"), "u"}, {QStringLiteral("lib/\u00E9/x.so"), "x"}}));
        QVERIFY(device.open(QIODevice::ReadOnly));
        const ApkResources resources = ApkReader::ReadResources(device);
        QCOMPARE(resources.Files.keys(), QStringList{longS});
        QCOMPARE(resources.Abis, QSet<QString>{QStringLiteral("\u00E9")});
    }

    void iconChoice_data()
    {
        QTest::addColumn<QStringList>("entries"); // key=path
        QTest::addColumn<QString>("icon");
        // The 640 entry is denser, but it is an XML file, and any raster image goes before it;
        // among the rasters, 480 beats 160.
        QTest::newRow("densest raster")
            << QStringList{"160=res/a.png", "480=res/b.webp", "640=res/c.xml"} << "res/b.webp";
        QTest::newRow("vector over default")
            << QStringList{"640=res/c.xml", "default=res/d.png"} << "res/c.xml";
        QTest::newRow("default alone") << QStringList{"default=res/d.png"} << "res/d.png";
        QTest::newRow("extensions in any case")
            << QStringList{"120=res/a.JPG", "240=res/b.Jpeg", "65534=res/c.XML"} << "res/b.Jpeg";
        QTest::newRow("densest vector") << QStringList{"160=res/a.xml", "480=res/b.xml"} << "res/b.xml";
        QTest::newRow("neither raster nor vector") << QStringList{"160=res/a.gif"} << "";
        // A .gif counts as neither raster nor vector, so the default is taken, whatever its own
        // extension.
        QTest::newRow("other files fall back to default")
            << QStringList{"160=res/a.gif", "default=res/d.xml"} << "res/d.xml";
    }
    void iconChoice()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, icon);
        QMap<QString, QString> icons;
        // Splits at the first equals sign: "160=res/a.png" becomes the key "160" and the path
        // "res/a.png".
        for (const QString& e : entries)
            icons.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        QCOMPARE(ApkInfoHandler::ChooseIcon(icons), icon);
    }

    // Runs the handler on a hand-built manifest and table, so that each table in the list isolates
    // one rule. Numbers passed to stringValue are positions in the string list: 0 is "Default", 4
    // is "Second default".
    void labelsAndIcons()
    {
        ManifestBuilder m;
        const XmlElement application = m.Add(m.root, QStringLiteral("application"),
              {{QStringLiteral("label"), QStringLiteral("@7f020000")}, {QStringLiteral("icon"), QStringLiteral("@7f030000")}});
        // matched by local name in any namespace; a reference that reads as no identifier is passed over
        m.document.AppendAttribute(application, {QString(), QStringLiteral("label"), QString(), QStringLiteral("@undef")});
        Res::Res_value reference;
        reference.dataType = Res::ValueType::TYPE_REFERENCE;
        reference.data = 0x7F020001;
        const auto table = tableWithStrings(
            {QStringLiteral("Default"), QStringLiteral("简体"), QStringLiteral("res/a.png"), QStringLiteral("res/b.png"),
             QStringLiteral("Second default")},
            {tableFor("", "", 0, {{0x7F020000, stringValue(0)}, {0x7F030000, stringValue(2)}}),
             tableFor("zh", "CN", 0, {{0x7F020000, stringValue(1)}}),
             // a label that refers on to another resource stays unresolved, without failing the read
             tableFor("fr", "", 0, {{0x7F020000, reference}}),
             tableFor("", "", 480, {{0x7F030000, stringValue(3)}}),
             tableFor("", "", 0xFFFF, {{0x7F030000, stringValue(2)}}),
             // a later table without locale replaces the label
             tableFor("", "", 320, {{0x7F020000, stringValue(4)}})});
        ApkInfo info;
        ApkInfoHandler().Execute(m.document, table, info);
        // Two tables have no locale and both carry the label. The first gives "Default", and the
        // one for density 320 comes later and overrides it.
        QCOMPARE(info.Label, QStringLiteral("Second default"));
        // The French table holds a reference instead of a string, so French gets no label here,
        // though it still appears in Locales below.
        QCOMPARE(info.Labels, (QMap<QString, QString>{{QStringLiteral("zh-CN"), QStringLiteral("简体")}}));
        QCOMPARE(info.Icons, (QMap<QString, QString>{{QStringLiteral("default"), QStringLiteral("res/a.png")},
                                                     {QStringLiteral("480"), QStringLiteral("res/b.png")}}));
        QCOMPARE(info.Icon, QStringLiteral("res/b.png"));
        // Locales and densities follow the order of the tables and are not sorted: zh-CN comes
        // before fr, and 480 before 320. The values 0 and 0xFFFF are not listed as densities.
        QCOMPARE(info.Locales, (QStringList{QStringLiteral("zh-CN"), QStringLiteral("fr")}));
        QCOMPARE(info.Densities, (QStringList{QStringLiteral("480"), QStringLiteral("320")}));
    }

    void launchableActivity_data()
    {
        QTest::addColumn<QStringList>("activities"); // name|filter items, filters separated by ';'
        QTest::addColumn<QString>("launchable");
        QTest::newRow("main and launcher in separate filters")
            << QStringList{".A|action=MAIN;category=LAUNCHER"} << ".A";
        QTest::newRow("the first main action wins")
            << QStringList{".A|category=LAUNCHER", ".B|action=MAIN,category=LAUNCHER", ".C|action=MAIN,category=LAUNCHER"}
            << ".B";
        // The action and the category must belong to the same activity; .A has one and .B the
        // other, so neither qualifies.
        QTest::newRow("main without launcher") << QStringList{".A|action=MAIN", ".B|category=LAUNCHER"} << "";
        QTest::newRow("activity without a name") << QStringList{"|action=MAIN,category=LAUNCHER"} << "";
        QTest::newRow("names compared exactly") << QStringList{".A|action=main,category=LAUNCHER"} << "";
    }
    void launchableActivity()
    {
        QFETCH(QStringList, activities);
        QFETCH(QString, launchable);
        ManifestBuilder m;
        const XmlElement application = m.Add(m.root, QStringLiteral("application"));
        for (const QString& spec : activities) {
            const QString name = spec.section(QLatin1Char('|'), 0, 0);
            const XmlElement activity = m.Add(application, QStringLiteral("activity"),
                                              name.isEmpty() ? QList<QPair<QString, QString>>{}
                                                             : QList<QPair<QString, QString>>{{QStringLiteral("name"), name}});
            // Semicolons separate filters and commas separate items within one:
            // ".A|action=MAIN;category=LAUNCHER" gives two intent filters, each with a single
            // child.
            for (const QString& filter : spec.section(QLatin1Char('|'), 1).split(QLatin1Char(';'))) {
                const XmlElement intentFilter = m.Add(activity, QStringLiteral("intent-filter"));
                for (const QString& item : filter.split(QLatin1Char(','))) {
                    const QString kind = item.section(QLatin1Char('='), 0, 0);
                    const QString value = item.section(QLatin1Char('='), 1);
                    const QString full = (value == value.toUpper() ? QStringLiteral("android.intent.%1.").arg(kind)
                                                                   : QStringLiteral("android.intent.%1.").arg(kind))
                        + value;
                    // The item's kind serves twice, as the element's name and inside its value:
                    // "action=MAIN" becomes an action element named android.intent.action.MAIN.
                    m.Add(intentFilter, kind, {{QStringLiteral("name"), full}});
                }
            }
        }
        // an activity alias is not an activity
        const XmlElement alias = m.Add(application, QStringLiteral("activity-alias"), {{QStringLiteral("name"), QStringLiteral(".Alias")}});
        // The alias gets everything a launchable activity needs, so a row that expects an empty
        // result would return ".Alias" if aliases were considered.
        const XmlElement aliasFilter = m.Add(alias, QStringLiteral("intent-filter"));
        m.Add(aliasFilter, QStringLiteral("action"), {{QStringLiteral("name"), QStringLiteral("android.intent.action.MAIN")}});
        m.Add(aliasFilter, QStringLiteral("category"), {{QStringLiteral("name"), QStringLiteral("android.intent.category.LAUNCHER")}});

        ApkInfo info;
        ApkInfoHandler().Execute(m.document, Arsc::ArscFile{}, info);
        QCOMPARE(info.LaunchableActivity, launchable);
    }

    // An absent root and a root of another name are told apart by their messages. Both are thrown
    // from Execute.
    void manifestRoot()
    {
        ApkInfo info;
        const XmlDocument empty;
        QCOMPARE(failureOf([&] { ApkInfoHandler().Execute(empty, Arsc::ArscFile{}, info); }),
                 QStringLiteral("AndroidManifest.xml is empty"));
        XmlDocument other;
        other.AppendElement(std::nullopt, {}, QStringLiteral("application"), {});
        QCOMPARE(failureOf([&] { ApkInfoHandler().Execute(other, Arsc::ArscFile{}, info); }),
                 QStringLiteral("manifest is not root element."));
    }

    // Each row damages one 32-bit field. field is its byte offset in the entry, or -1 to have the
    // test look it up; a nonzero delta is added to the present value, and with delta 0 the field
    // is overwritten by value. The string count lies 8 bytes into the pool, hence 8 + 8 = 16 for
    // the manifest and 12 + 8 = 20 for the table.
    void hostilePackages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qsizetype>("field");
        QTest::addColumn<quint32>("delta");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("message");
        const QString boundary = QStringLiteral("The length of the content exceeds the ResStringPool block boundary.");
        const QString manifest = QStringLiteral("AndroidManifest.xml");
        const QString table = QStringLiteral("resources.arsc");
        // The manifest's pool starts after the 8-byte document header, the table's after 12.
        QTest::newRow("manifest pool count + 1000") << manifest << qsizetype(16) << 1000u << 0u << boundary;
        // String offsets take 4 bytes each, and 0x40000000 times 4 is exactly 2^32, which is 0 in
        // 32-bit arithmetic. A size check calculated in 32 bits would let this count through.
        QTest::newRow("manifest pool count 0x40000000") << manifest << qsizetype(16) << 0u << 0x40000000u << boundary;
        QTest::newRow("manifest pool count 0xFFFFFFFF") << manifest << qsizetype(16) << 0u << 0xFFFFFFFFu << boundary;
        QTest::newRow("table pool count + 1000") << table << qsizetype(20) << 1000u << 0u << boundary;
        QTest::newRow("table pool count 0x40000000") << table << qsizetype(20) << 0u << 0x40000000u << boundary;
        QTest::newRow("table pool count 0xFFFFFFFF") << table << qsizetype(20) << 0u << 0xFFFFFFFFu << boundary;
        // This message is only a beginning; the test compares with startsWith, so the numbers that
        // follow need not be known.
        QTest::newRow("element name out of range") << manifest << qsizetype(-1) << 0u << 0x00FFFFFFu << QStringLiteral("index >= ");
    }
    void hostilePackages()
    {
        QFETCH(QString, entry);
        QFETCH(qsizetype, field);
        QFETCH(quint32, delta);
        QFETCH(quint32, value);
        QFETCH(QString, message);
        const QString apk = fixture(QStringLiteral("full.apk"));
        QByteArray bytes = entryBytes(apk, entry);
        // The bytes searched for are a start element's chunk type and header size, 0x0102 and
        // 0x0010 in little-endian order. After the 16-byte header comes the 4-byte namespace,
        // which puts the name at offset 20.
        if (field < 0) // the name of the first start element
            field = bytes.indexOf(QByteArray::fromHex("02011000")) + 20;
        Patch32(bytes, field, delta ? ReadU32(bytes, field) + delta : value);
        // The damaged entry goes back into a complete package, so the failure has to travel
        // through the entire read and not just one parser.
        const QString failure = failureOf([&] { readBytes(repacked(apk, {{entry, bytes}})); });
        QVERIFY2(failure.startsWith(message), qPrintable(failure));
    }

    void truncationFailsCleanly()
    {
        const QString apk = fixture(QStringLiteral("full.apk"));
        // The package file, cut short anywhere.
        const QByteArray package = readFile(apk);
        // The full length is never reached, so each n is a real cut and has to throw. For a
        // package, any standard exception will do.
        for (qsizetype n = 0; n < package.size(); n += 97)
            QVERIFY_THROWS_EXCEPTION(std::exception, readBytes(package.left(n)));
        // Its table and its manifest, cut short anywhere.
        const QByteArray table = entryBytes(apk, QStringLiteral("resources.arsc"));
        // Called directly, the parser must fail with the reader's own exception type, which is
        // stricter than the check on the package above.
        for (qsizetype n = 0; n < table.size(); n += 7)
            QVERIFY_THROWS_EXCEPTION(ApkReaderException, ArscReader::Read(table.left(n)));
        const QByteArray manifest = entryBytes(apk, QStringLiteral("AndroidManifest.xml"));
        // Starts at 8, the length of the document header, so the first cut leaves the header and
        // nothing after it.
        for (qsizetype n = 8; n < manifest.size(); ++n)
            QVERIFY_THROWS_EXCEPTION(ApkReaderException, BinaryXmlConvert::ToXmlDocument(manifest.left(n)));
    }

    // The resource table is read in place from the mapped file: one cut short meanwhile
    // fails the summary with the reader's own message and gives no summary.
    void packageCutShortWhileItIsRead()
    {
        // The handler empties the file, so the test works on a copy and leaves the shared fixture
        // whole. The directory and the copy disappear with this object.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("full.apk"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("full.apk")), copy));
        // Reading by path is essential here, since the cut concerns the mapped file and not a
        // device opened by the caller.
        ReaderThatCuts reader(copy);
        QCOMPARE(failureOf([&] { reader.Read(copy); }),
                 QStringLiteral("The archive '%1' was changed or cut short while it was read.").arg(copy));
    }

    void oneReaderOnSeveralThreads()
    {
        ApkReader reader;
        const QString apk = fixture(QStringLiteral("full.apk"));
        // Given its full size before the threads start, so each thread assigns its own element and
        // the list does not grow meanwhile.
        QList<QString> names(8);
        std::vector<std::thread> threads;
        // The index is captured by value because the loop changes i while the threads run; the
        // reader, the path and the list are shared by reference.
        for (int i = 0; i < names.size(); ++i)
            threads.emplace_back([&, i] { names[i] = reader.Read(apk).PackageName; });
        // Joining first ensures that every name has been written before the comparison reads the
        // list.
        for (auto& t : threads)
            t.join();
        QCOMPARE(names, QList<QString>(8, QStringLiteral("com.ferolin.fixture.full")));
        // Eight reads through one reader must leave a single handler; a list that was filled once
        // per read would be longer.
        QCOMPARE(reader.ApkInfoHandlers().size(), 1u);
    }
};

// Runs the tests with a core application, so no display is needed. The moc output is included
// after it because a class with Q_OBJECT defined in a .cpp file has to be visible to that
// generated code.
QTEST_GUILESS_MAIN(TestApkReader)
#include "tst_apkreader.moc"
