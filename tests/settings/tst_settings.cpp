/*
 * Checks how the settings record is saved and loaded, and how content bytes are stored beside it,
 * with the profile moved to a temporary folder. Before each test a fresh home is made and the one
 * process-wide SettingData is reset; the tests then act through that instance and its static
 * functions and compare the results with the bytes on disk. A function whose name ends in _data
 * supplies the rows for the test of the same name.
 */
#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Utils/AtomicFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QtConcurrent>
#include <QtTest>

#include <memory>

using namespace Ferolin::Kavendrel;
using namespace Ferolin::Kavendrel::Models;
using Ferolin::Message::Text;

namespace {
// What the call threw, or "<no failure>".
QString failureOf(const std::function<void()>& call)
{
    // An exception of a type outside std::exception is not caught here and leaves the helper.
    try {
        call();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("<no failure>");
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<KavendrelTest::TestHome> m_home;

private slots:
    // Qt Test calls this before each data row too, so no row sees the files of the one before.
    void init()
    {
        m_home = std::make_unique<KavendrelTest::TestHome>();
        // The instance lives as long as the process; without this reset, list entries pushed by
        // one test would reach the next.
        SettingData::Instance() = SettingData();
    }
    // The old home must go before init makes the next one. In init the new TestHome is built
    // before the assignment frees an old one, whose destructor would then put the outer HOME back
    // over the new folder.
    void cleanup() { m_home.reset(); }

    void pathsLieUnderTheProfile()
    {
        const QString app = m_home->path() + "/.Ferolin";
        QCOMPARE(SettingData::AppPath(), app);
        QCOMPARE(SettingData::InitJsonFile(), app + "/init.json");
        QCOMPARE(SettingData::LocalPath(), app + "/quick");
        // Asking for the three paths above must leave the disk alone, so this check has to come
        // before FilePath is first called.
        QVERIFY(!QFileInfo::exists(app));
        // The first read of the file's path makes the folders.
        QCOMPARE(SettingData::FilePath(), app + "/quick/setting.json");
        QVERIFY(QFileInfo(app + "/quick").isDir());
    }

    void firstStartLoadsNothingAndSavesDefaults()
    {
        auto& s = SettingData::Instance();
        s.Load();
        QCOMPARE(s.DevFlag, true);
        // Loading without a file must not write one, although FilePath has made the folders by
        // now.
        QVERIFY(!QFileInfo::exists(SettingData::FilePath()));
        s.Save();
        QCOMPARE(KavendrelTest::ReadFile(SettingData::FilePath()),
            QByteArray(AppJsonSerializerContext::Serialize(SettingData(), AppJsonSerializerContext::FileOptions()).c_str()));
        // The comparison above uses the same serializer on both sides, so it cannot notice a
        // change of format. This line pins the line ends and the written-out empty list.
        QVERIFY(KavendrelTest::ReadFile(SettingData::FilePath()).endsWith("\"ContentList\": []\r\n}"));
    }

    void saveAndLoadRoundTrip()
    {
        auto& s = SettingData::Instance();
        s.DevFlag = false;
        s.ZelServer = "http://10.0.0.2:5154/zelServer/api/";
        s.ContentList->push_back({1, "Ocean Trip", "ocean.png"});
        // The middle field is absent, not empty: the comparison with the copy fails if it comes
        // back as an empty string.
        s.ContentList->push_back({2, std::nullopt, "x.png"});
        s.Save();
        const auto saved = *s.ContentList;

        // Back to defaults, so the values checked below can only have come from the file.
        s = SettingData();
        s.Load();
        QCOMPARE(s.DevFlag, false);
        QCOMPARE(s.ZelServer, Text("http://10.0.0.2:5154/zelServer/api/"));
        QCOMPARE(*s.ContentList, saved);
    }

    void loadTakesEveryKeyFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("devFlag");
        QTest::addColumn<QString>("devServer");
        QTest::addColumn<int>("entries");
        QTest::newRow("missing key resets to default")
            << QByteArray(R"({"DevFlag":false,"ContentList":[{"Item1":5,"Item2":"a","Item3":"b"}]})") << false
            << SettingData::DefaultDevServer << 1;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"DevServer\":\"http://h:1\"}") << true << "http://h:1"
                                         << 0;
        // Keys match only in their exact case: "devflag" and "devserver" are passed over, so the
        // flag stays true and the server is the default.
        QTest::newRow("keys in another case") << QByteArray(R"({"devflag":false,"devserver":"x"})") << true
                                              << SettingData::DefaultDevServer << 0;
        QTest::newRow("null list reads as empty") << QByteArray(R"({"ContentList":null})") << true
                                                  << SettingData::DefaultDevServer << 0;
    }
    void loadTakesEveryKeyFromTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, devFlag);
        QFETCH(QString, devServer);
        QFETCH(int, entries);
        auto& s = SettingData::Instance();
        s.DevServer = "http://before";
        s.ContentList->push_back({9, "old", "old.png"});
        QVERIFY(KavendrelTest::WriteFile(SettingData::FilePath(), content));
        s.Load();
        QCOMPARE(s.DevFlag, devFlag);
        QCOMPARE(QString::fromStdString(*s.DevServer), devServer);
        QVERIFY(s.ContentList.has_value());
        QCOMPARE(int(s.ContentList->size()), entries);
    }

    void nullOrBrokenFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("throws");
        // A bare null is valid JSON and is no error, yet it must leave the record as it was; the
        // rows after it must throw.
        QTest::newRow("JSON null") << QByteArray("null") << false;
        QTest::newRow("truncated") << QByteArray("{\"DevFlag\":false,\"DevServer\":\"htt") << true;
        QTest::newRow("null flag") << QByteArray(R"({"DevFlag":null})") << true;
        QTest::newRow("trailing comma") << QByteArray(R"({"DevFlag":false,})") << true;
        QTest::newRow("not UTF-8") << QByteArray("{\"DevServer\":\"\xff\"}") << true;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void nullOrBrokenFileChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, throws);
        auto& s = SettingData::Instance();
        s.DevServer = "http://kept";
        s.ContentList->push_back({9, "kept", "kept.png"});
        QVERIFY(KavendrelTest::WriteFile(SettingData::FilePath(), content));
        if (throws)
            QVERIFY_THROWS_EXCEPTION(std::exception, s.Load());
        else
            s.Load();
        // A good load resets keys the file lacks. One that changed the record before it had read
        // the whole file would therefore lose the kept server or the list entry here.
        QCOMPARE(s.DevServer, Text("http://kept"));
        QCOMPARE(s.ContentList->size(), size_t(1));
    }

    void saveReplacesTheWholeFile()
    {
        // The old content is longer than the saved defaults, so a write that did not shorten the
        // file would leave a tail of x. The check relies on no key or default value containing
        // that letter.
        QVERIFY(KavendrelTest::WriteFile(SettingData::FilePath(), QByteArray(4096, 'x')));
        SettingData::Instance().Save();
        const QByteArray bytes = KavendrelTest::ReadFile(SettingData::FilePath());
        QVERIFY(bytes.startsWith("{\r\n  \"DevFlag\""));
        QVERIFY(bytes.endsWith("}"));
        QVERIFY(!bytes.contains('x'));
    }

    // A full disk or a size limit fails the save with the reason and keeps the previous
    // file byte for byte; no temporary copy stays behind.
    void failedWriteKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("settings") << "setting.json";
        QTest::newRow("content image") << "7_Ocean Trip_icon.png";
    }
    void failedWriteKeepsThePreviousFile()
    {
        QFETCH(QString, name);
        const bool settings = name == QLatin1String("setting.json");
        auto& s = SettingData::Instance();
        // SaveBytes does not make the folder itself, so the image row needs it made here.
        QDir().mkpath(SettingData::LocalPath());
        if (settings)
            s.Save();
        else
            SettingData::SaveBytes(name, QByteArray(100, 'o'));
        const QString path = SettingData::LocalPath() + QLatin1Char('/') + name;
        const QByteArray before = KavendrelTest::ReadFile(path);
        // ReadFile gives nothing for an unreadable file, so an empty result would make the later
        // comparison worthless. The old file must also lie below the 1024 bytes allowed further
        // down.
        QVERIFY(!before.isEmpty() && before.size() < 1024);
        // Several kilobytes: small enough that a buffered writer would hold them all until
        // its final flush.
        for (int i = 0; i < 60; ++i)
            s.ContentList->push_back({i, "Content " + std::to_string(i), "icon.png"});

        QString failure;
        {
            // The limit covers the whole process, so it lives only for the save, and the failure
            // is kept as text to be checked afterwards. Both rows pass 1024 bytes: the image has
            // 8192, and 60 entries of at least 50 bytes each make 3000.
            KavendrelTest::FileSizeLimit limit(1024);
            if (!limit.IsActive())
                QSKIP("The system sets no file-size limit.");
            failure = failureOf([&] {
                if (settings)
                    s.Save();
                else
                    SettingData::SaveBytes(name, QByteArray(8192, 'n'));
            });
        }
        QCOMPARE(failure, QStringLiteral("Cannot write '%1': File too large").arg(path));
        QCOMPARE(KavendrelTest::ReadFile(path), before);
        // Hidden files are listed too, so a temporary copy whose name starts with a dot would show
        // up.
        QCOMPARE(QDir(SettingData::LocalPath()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // A save killed part-way leaves its temporary copy beside "setting.json"; the next
    // save into the folder removes it.
    void saveRemovesACopyLeftByAKilledSave()
    {
        QDir().mkpath(SettingData::LocalPath());
        // Left by an earlier process that had this one's id: it is no copy this one writes.
        const QString left = Utils::AtomicFile::TemporaryName(
            QStringLiteral("setting.json"), QCoreApplication::applicationPid(), 424242);
        QVERIFY(KavendrelTest::WriteFile(SettingData::LocalPath() + QLatin1Char('/') + left, "{\r\n  \"DevFl"));
        SettingData::Instance().Save();
        // One listing checks two things: the old copy is gone, and this save left none of its own.
        QCOMPARE(QDir(SettingData::LocalPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"setting.json"});
    }

    void bytesAreStoredExactly()
    {
        QDir().mkpath(SettingData::LocalPath());
        // The length is given because the text starts with a NUL, where a plain string would end.
        // The literal is split so that "abc", all hex digits, does not become part of the \xff
        // escape; that makes 1 + 1 + 1 + 1 + 3 = 7 bytes.
        const QByteArray first("\0\r\n\xff" "abc", 7);
        // A longer file goes first, so the 7 bytes that follow must replace it and not just
        // overwrite its start.
        SettingData::SaveBytes("1_Ocean Trip_icon.png", QByteArray(100, 'z'));
        SettingData::SaveBytes("1_Ocean Trip_icon.png", first);
        QCOMPARE(KavendrelTest::ReadFile(SettingData::LocalPath() + "/1_Ocean Trip_icon.png"), first);
        QCOMPARE(SettingData::LoadBytes("1_Ocean Trip_icon.png"), std::optional<QByteArray>(first));
        // A missing file is an ordinary answer without a value; only a refused name throws.
        QCOMPARE(SettingData::LoadBytes("missing.png"), std::optional<QByteArray>());
    }

    void saveBytesNeedsTheContentFolder()
    {
        QVERIFY(!QFileInfo::exists(SettingData::LocalPath()));
        QVERIFY_THROWS_EXCEPTION(std::exception, SettingData::SaveBytes("a.png", "x"));
        // The failed call must not have made the folder on its way.
        QVERIFY(!QFileInfo::exists(SettingData::LocalPath()));
    }

    void namesOutsideTheContentFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("parent") << "..";
        QTest::newRow("slash") << "../escape.png";
        QTest::newRow("inner slash") << "a/b.png";
        QTest::newRow("backslash") << "..\\escape.png";
        QTest::newRow("drive") << "C:escape.png";
        QTest::newRow("line feed") << "a\nb.png";
        // Built from a QChar, since a literal starting with NUL would convert to an empty string
        // and repeat the first row.
        QTest::newRow("NUL") << QString(QChar(0)) + "a.png";
        QTest::newRow("DEL") << QString(QChar(0x7f));
    }
    void namesOutsideTheContentFolderAreRefused()
    {
        QFETCH(QString, name);
        // With the folders in place, "../escape.png" would be a writable path, so a missing folder
        // cannot be what makes the calls throw.
        QDir().mkpath(SettingData::LocalPath() + "/sub");
        QVERIFY(!SettingData::IsPlainFileName(name));
        QVERIFY_THROWS_EXCEPTION(std::exception, SettingData::SaveBytes(name, "x"));
        QVERIFY_THROWS_EXCEPTION(std::exception, SettingData::LoadBytes(name));
        // Looks one and two levels above the content folder, where a name that climbed out would
        // have left its file.
        QCOMPARE(QDir(SettingData::AppPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{"quick"});
        QCOMPARE(QDir(m_home->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{".Ferolin"});
    }

    void plainNamesAreAccepted()
    {
        // Only the whole names "." and ".." are special; dots inside a name, three dots or a
        // leading dot are fine.
        for (const char* name : {"7_Ocean Trip_icon.png", "a..b", "...", "\xe4\xb8\xad.png", ".hidden"})
            QVERIFY2(SettingData::IsPlainFileName(QString::fromUtf8(name)), name);
    }

    void oneInstanceForEveryThread()
    {
        // Addresses are compared, not contents: separate instances for each thread would hold
        // equal defaults and go unnoticed.
        const auto futures = QtConcurrent::blockingMapped(QList<int>{1, 2, 3, 4, 5, 6, 7, 8},
            [](int) { return reinterpret_cast<quintptr>(&SettingData::Instance()); });
        for (quintptr p : futures)
            QCOMPARE(p, reinterpret_cast<quintptr>(&SettingData::Instance()));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
