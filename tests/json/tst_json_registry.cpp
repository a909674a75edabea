/*
 * Checks the registry that describes the model types to the reader and writer: which types it
 * knows, that a description is built once, and what each description says about its members. Types
 * are looked up by type index together with an option set, because the options decide the JSON
 * names. The tests compare name lists, pointers and single fields, without reading or writing
 * JSON.
 */
#include "JsonTestHelpers.h"

#include "Ferolin.Kavendrel/Models/AliveData.h"
#include "Ferolin.Kavendrel/Models/ContentEntry.h"
#include "Ferolin.Kavendrel/Models/InitConfig.h"
#include "Ferolin.Message/Http/BaseRequestMessage.h"
#include "Ferolin.Message/Http/GetTeamResponseMessage.h"
#include "Ferolin.Message/Http/RegisterDeviceResponseMessage.h"
#include "Ferolin.Message/Http/TeamStartExperienceResponseMessage.h"
#include "Ferolin.Message/User.h"

#include <QtTest>

#include <set>

using namespace JsonTest;
using namespace Ferolin::Message;
using namespace Ferolin::Message::Http;
using namespace Ferolin::Kavendrel;
using namespace Ferolin::Kavendrel::Models;

namespace {
// Lists the names as the option set of this description spells them, in the order of the table.
QStringList jsonNames(const JsonTypeInfo& info)
{
    QStringList names;
    for (const auto& p : info.Properties)
        names << QString::fromStdString(p.Name);
    return names;
}
} // namespace

class TestJsonRegistry : public QObject {
    Q_OBJECT

private slots:
    // The set drops duplicates, so the second count fails if a type is listed twice. Registering
    // or removing a type means changing both numbers. A type that isn't registered gives a null
    // pointer, even when it is a base or an optional form of a known one.
    void holdsExactlyTheRegisteredTypes()
    {
        const auto& ctx = Ctx::Default();
        const auto entries = ctx.Entries();
        QCOMPARE(entries.size(), size_t(52));
        QCOMPARE(std::set<std::type_index>(entries.begin(), entries.end()).size(), size_t(52));
        for (const auto& type : entries)
            QVERIFY(ctx.GetTypeInfo(type, Ctx::WireOptions()) != nullptr);

        QVERIFY(!ctx.GetTypeInfo(typeid(BaseRequestMessage), Ctx::RegistryDefaults()));
        QVERIFY(!ctx.GetTypeInfo(typeid(QString), Ctx::RegistryDefaults()));
        QVERIFY(!ctx.GetTypeInfo(typeid(std::optional<std::string>), Ctx::RegistryDefaults()));
    }

    // Compares addresses, not contents: asking again with the same options must return the very
    // same object.
    void descriptionsAreBuiltOncePerOptionSet()
    {
        const auto& ctx = Ctx::Default();
        const auto* wireInfo = ctx.GetTypeInfo(typeid(GetTeamResponseMessage), Ctx::WireOptions());
        QCOMPARE(ctx.GetTypeInfo(typeid(GetTeamResponseMessage), Ctx::WireOptions()), wireInfo);
        QCOMPARE(&ctx.SettingData(), &ctx.SettingData());
        QCOMPARE(ctx.SettingData().OriginatingResolver, &ctx);
        QCOMPARE(ctx.Gender().Kind, JsonTypeInfoKind::Enumeration);
        QCOMPARE(ctx.TimeSpan().Kind, JsonTypeInfoKind::Value);
    }

    void memberTablesInEncodedOrder_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        const auto& ctx = Ctx::Default();
        // Both helpers dereference the lookup at once, so they may only be given registered types;
        // any other would be a null pointer.
        auto plainNames = [&](std::type_index t) { return jsonNames(*ctx.GetTypeInfo(t, Ctx::RegistryDefaults())); };
        auto wireNames = [&](std::type_index t) { return jsonNames(*ctx.GetTypeInfo(t, Ctx::WireOptions())); };
        QTest::newRow("response") << plainNames(typeid(BaseResponseMessage))
                                  << QStringList{"Result", "Msg", "CallbackId"};
        // A type's own members come first, then those of its base, then those of the base above
        // it: three of its own, then result and msg, and callbackId last.
        QTest::newRow("registration answer")
            << wireNames(typeid(RegisterDeviceResponseMessage))
            << QStringList{"id", "key", "name", "result", "msg", "callbackId"};
        QTest::newRow("start answer") << wireNames(typeid(TeamStartExperienceResponseMessage))
                                      << QStringList{"kcpDataVos", "result", "msg", "callbackId"};
        QTest::newRow("alive") << plainNames(typeid(AliveData)) << QStringList{"time"};
        // Only the first five members are compared. Debug and ZELHttpUrl have explicit names and
        // keep their capitals between camel-case neighbours.
        QTest::newRow("init on the wire")
            << wireNames(typeid(InitConfig)).mid(0, 5)
            << QStringList{"wifi", "wifiPass", "Debug", "ZELHttpUrl", "quitFlag"};
        QTest::newRow("triple") << wireNames(typeid(ContentEntry)) << QStringList{"item1", "item2", "item3"};
    }
    void memberTablesInEncodedOrder()
    {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    // The indexes follow the order checked in memberTablesInEncodedOrder: 0 id, 1 key, 2 name, 3
    // result, 4 msg, 5 callbackId. Name has no setter because it is computed from the id.
    // DeclaringType is the class in which a member was declared, not the one described.
    void memberEntriesDescribeTheirMembers()
    {
        const auto& ctx = Ctx::Default();
        const auto& reg = *ctx.GetTypeInfo(typeid(RegisterDeviceResponseMessage), Ctx::WireOptions());
        QCOMPARE(reg.Kind, JsonTypeInfoKind::Object);
        QCOMPARE(reg.Properties[2].DeclaredName, std::string("Name"));
        QVERIFY(!reg.Properties[2].HasSetter);
        QVERIFY(reg.Properties[0].HasSetter);
        QVERIFY(reg.Properties[5].DeclaringType == std::type_index(typeid(BaseMessage)));
        QVERIFY(reg.Properties[3].DeclaringType == std::type_index(typeid(BaseResponseMessage)));
        QVERIFY(reg.Properties[1].PropertyType == std::type_index(typeid(std::string)));

        const auto& alive = ctx.GetTypeInfo(typeid(AliveData), Ctx::WireOptions())->Properties.front();
        QCOMPARE(alive.ExplicitName, std::optional<std::string>("time"));

        // The triple is filled through constructor parameters, so its properties have no setters.
        // Parameter positions count from zero, which puts item2 at 1.
        const auto& triple = *ctx.GetTypeInfo(typeid(ContentEntry), Ctx::RegistryDefaults());
        QCOMPARE(triple.Parameters.size(), size_t(3));
        QCOMPARE(triple.Parameters[1].Name, std::string("item2"));
        QCOMPARE(triple.Parameters[1].Position, 1);
        for (const auto& p : triple.Properties)
            QVERIFY(!p.HasSetter);

        const auto& users = *ctx.GetTypeInfo(typeid(std::vector<Ref<User>>), Ctx::WireOptions());
        QCOMPARE(users.Kind, JsonTypeInfoKind::List);
        // The element type is the user itself, without the Ref around it that lets an entry be
        // null.
        QVERIFY(users.ElementType == std::type_index(typeid(User)));
        QCOMPARE(users.Name, std::string("ListUser"));
    }
};

// Passes ownership to main, which deletes the object once its tests have run.
QObject* makeJsonRegistryTest() { return new TestJsonRegistry; }
#include "tst_json_registry.moc"
