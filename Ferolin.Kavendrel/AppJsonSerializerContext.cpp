/*
 * Holds the registry of types that can be written to and read from JSON, with a description of
 * each. The contracts list the members of the object types, and buildInfo turns them into a
 * JsonTypeInfo. entries() pairs each type with its name, its builder and a preparation step; the
 * context runs the preparation when it is constructed, and GetTypeInfo builds descriptions on
 * demand and caches them under a mutex. Serialize and Deserialize make sure the default context
 * exists, then pass the work to Json::Write and Json::Read. A new type needs a row in entries(), a
 * REGISTERED line and, if it is an object, a contract.
 */
#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"

#include "Ferolin.Kavendrel/Json/JsonContract.h"
#include "Ferolin.Kavendrel/Models/AliveData.h"
#include "Ferolin.Kavendrel/Models/ClientParames.h"
#include "Ferolin.Kavendrel/Models/ContentEntry.h"
#include "Ferolin.Kavendrel/Models/InitConfig.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Models/Team.h"
#include "Ferolin.Message/BaseMessage.h"
#include "Ferolin.Message/EnumLog.h"
#include "Ferolin.Message/Http/BindUserRequestMessage.h"
#include "Ferolin.Message/Http/BindUserResponseMessage.h"
#include "Ferolin.Message/Http/ContentData.h"
#include "Ferolin.Message/Http/GetTeamResponseMessage.h"
#include "Ferolin.Message/Http/RegisterDeviceRequestMessage.h"
#include "Ferolin.Message/Http/RegisterDeviceResponseMessage.h"
#include "Ferolin.Message/Http/ScanStopDeviceRequestMessage.h"
#include "Ferolin.Message/Http/TeamStartExperienceRequestMessage.h"
#include "Ferolin.Message/Http/TeamStartExperienceResponseMessage.h"
#include "Ferolin.Message/User.h"

#include <map>
#include <tuple>

namespace Ferolin::Kavendrel::Json {
using namespace Ferolin::Message;
using namespace Ferolin::Message::Http;
using namespace Ferolin::Message::Models;
using namespace Ferolin::Kavendrel::Models;

// The member tables: the one place where each type's JSON shape is written down.
#define MEMBER(T, m) Field(#m, &T::m)
// Specialises ObjectContract for T, with the type's spelling as its Name and a compile-time tuple
// of member descriptors as its Members. A specialisation has to be declared before anything uses
// it, so the contracts stand ahead of buildInfo and the registry, and a contract that takes in
// another's Members stands below that one.
#define CONTRACT(T, ...)                                                                                               \
    template <> struct ObjectContract<T> {                                                                             \
        static constexpr std::string_view Name = #T;                                                                   \
        static constexpr auto Members = __VA_ARGS__;                                                                   \
    }

// MEMBER makes the declared name from the C++ identifier, so renaming a field also renames it in
// the table.
CONTRACT(BaseMessage, std::make_tuple(MEMBER(BaseMessage, CallbackId)));
// A derived message lists its own members and then appends the table of its base: here Result,
// Msg, CallbackId. A member added to the base table thereby reaches each message that appends it.
CONTRACT(BaseResponseMessage,
    std::tuple_cat(std::make_tuple(MEMBER(BaseResponseMessage, Result), MEMBER(BaseResponseMessage, Msg)),
        ObjectContract<BaseMessage>::Members));

CONTRACT(User, std::make_tuple(MEMBER(User, Name), MEMBER(User, Lang), MEMBER(User, Mobility), MEMBER(User, Gender)));

CONTRACT(DeviceBaseModel,
    std::make_tuple(MEMBER(DeviceBaseModel, DeviceId), MEMBER(DeviceBaseModel, DeviceStatus), MEMBER(DeviceBaseModel, UserId),
        MEMBER(DeviceBaseModel, TeamId), MEMBER(DeviceBaseModel, Name), MEMBER(DeviceBaseModel, Brand),
        MEMBER(DeviceBaseModel, Model), MEMBER(DeviceBaseModel, RuntimeType), MEMBER(DeviceBaseModel, OfflineTime)));

CONTRACT(UserDataModel,
    std::make_tuple(MEMBER(UserDataModel, TeamId), MEMBER(UserDataModel, UserId), MEMBER(UserDataModel, Name),
        MEMBER(UserDataModel, DeviceId), MEMBER(UserDataModel, Lang), MEMBER(UserDataModel, Mobility),
        MEMBER(UserDataModel, Gender), MEMBER(UserDataModel, Height), MEMBER(UserDataModel, ContentId),
        MEMBER(UserDataModel, StartTime), MEMBER(UserDataModel, EndTime), MEMBER(UserDataModel, ContentName)));

CONTRACT(BindUserRequestMessage,
    std::tuple_cat(std::make_tuple(MEMBER(BindUserRequestMessage, Device)), ObjectContract<BaseMessage>::Members));

// The bases chain: BaseResponseMessage already contains the BaseMessage table, so the result is
// User, Result, Msg, CallbackId. Appending BaseMessage as well would list CallbackId twice.
CONTRACT(BindUserResponseMessage,
    std::tuple_cat(std::make_tuple(MEMBER(BindUserResponseMessage, User)), ObjectContract<BaseResponseMessage>::Members));

CONTRACT(GetTeamResponseMessage,
    std::tuple_cat(std::make_tuple(MEMBER(GetTeamResponseMessage, TeamDataVo)), ObjectContract<BaseResponseMessage>::Members));

CONTRACT(TeamDataVo,
    std::make_tuple(MEMBER(TeamDataVo, TeamId), MEMBER(TeamDataVo, TotalTime), MEMBER(TeamDataVo, Time),
        MEMBER(TeamDataVo, FreeTime), MEMBER(TeamDataVo, Progress), MEMBER(TeamDataVo, ExperienceStatus),
        MEMBER(TeamDataVo, UserIds), MEMBER(TeamDataVo, UserDataVos), MEMBER(TeamDataVo, MapIndex),
        MEMBER(TeamDataVo, ContentId), MEMBER(TeamDataVo, MapIndexName), MEMBER(TeamDataVo, ContentName),
        MEMBER(TeamDataVo, StartTime), MEMBER(TeamDataVo, ButtonTag), MEMBER(TeamDataVo, Rotation),
        MEMBER(TeamDataVo, StepIndex)));

CONTRACT(UserDataVo,
    std::make_tuple(MEMBER(UserDataVo, TeamId), MEMBER(UserDataVo, UserId), MEMBER(UserDataVo, Name),
        MEMBER(UserDataVo, DeviceId), MEMBER(UserDataVo, Lang), MEMBER(UserDataVo, Mobility), MEMBER(UserDataVo, Gender),
        MEMBER(UserDataVo, Height), MEMBER(UserDataVo, MapIndex), MEMBER(UserDataVo, ContentId),
        MEMBER(UserDataVo, StartTime), MEMBER(UserDataVo, EndTime), MEMBER(UserDataVo, Progress), MEMBER(UserDataVo, Time),
        MEMBER(UserDataVo, FreeTime), MEMBER(UserDataVo, Status), MEMBER(UserDataVo, Percent),
        MEMBER(UserDataVo, MapIndexName), MEMBER(UserDataVo, ContentName), MEMBER(UserDataVo, StepIndex)));

CONTRACT(RegisterDeviceRequestMessage,
    std::tuple_cat(std::make_tuple(MEMBER(RegisterDeviceRequestMessage, Mac), MEMBER(RegisterDeviceRequestMessage, Sn),
                       MEMBER(RegisterDeviceRequestMessage, Brand), MEMBER(RegisterDeviceRequestMessage, Model)),
        ObjectContract<BaseMessage>::Members));

// Name enters through Computed with its text written out, not through MEMBER. It follows Id and
// Key and precedes the inherited Result, Msg and CallbackId.
CONTRACT(RegisterDeviceResponseMessage,
    std::tuple_cat(std::make_tuple(MEMBER(RegisterDeviceResponseMessage, Id), MEMBER(RegisterDeviceResponseMessage, Key),
                       Computed("Name", &RegisterDeviceResponseMessage::Name)),
        ObjectContract<BaseResponseMessage>::Members));

CONTRACT(ScanStopDeviceRequestMessage,
    std::tuple_cat(
        std::make_tuple(MEMBER(ScanStopDeviceRequestMessage, DeviceId), MEMBER(ScanStopDeviceRequestMessage, IsTurnOff)),
        ObjectContract<BaseMessage>::Members));

CONTRACT(KcpDataVo, std::tuple_cat(std::make_tuple(MEMBER(KcpDataVo, DeviceId)), ObjectContract<BaseMessage>::Members));

CONTRACT(TeamStartExperienceRequestMessage,
    std::tuple_cat(std::make_tuple(MEMBER(TeamStartExperienceRequestMessage, StartExperienceVos)),
        ObjectContract<BaseMessage>::Members));

CONTRACT(TeamStartExperienceResponseMessage,
    std::tuple_cat(std::make_tuple(MEMBER(TeamStartExperienceResponseMessage, KcpDataVos)),
        ObjectContract<BaseResponseMessage>::Members));

CONTRACT(ExperienceVo,
    std::make_tuple(MEMBER(ExperienceVo, TeamId), MEMBER(ExperienceVo, UserId), MEMBER(ExperienceVo, DeviceId),
        MEMBER(ExperienceVo, MapIndex), MEMBER(ExperienceVo, MapIndexName), MEMBER(ExperienceVo, ContentId),
        MEMBER(ExperienceVo, ContentName), MEMBER(ExperienceVo, Time), MEMBER(ExperienceVo, MapOffset),
        MEMBER(ExperienceVo, MapRotation), MEMBER(ExperienceVo, UserName), MEMBER(ExperienceVo, Lang),
        MEMBER(ExperienceVo, OldDeviceId), MEMBER(ExperienceVo, OldUserId), MEMBER(ExperienceVo, DeviceReadyStatus),
        MEMBER(ExperienceVo, ButtonTag), MEMBER(ExperienceVo, StepIndex), MEMBER(ExperienceVo, StepOffset),
        MEMBER(ExperienceVo, StepRotation), MEMBER(ExperienceVo, Gender), MEMBER(ExperienceVo, Mobility),
        MEMBER(ExperienceVo, Height)));

// The names go into the table exactly as the fields are spelled, Verson included, so respelling a
// field here and in its struct changes the declared name.
CONTRACT(ContentData,
    std::make_tuple(MEMBER(ContentData, Verson), MEMBER(ContentData, Create), MEMBER(ContentData, Update),
        MEMBER(ContentData, Cdn), MEMBER(ContentData, Contents)));

CONTRACT(Contents,
    std::make_tuple(MEMBER(Contents, ID), MEMBER(Contents, Name), MEMBER(Contents, Developer), MEMBER(Contents, Title),
        MEMBER(Contents, Description), MEMBER(Contents, ShowImage), MEMBER(Contents, Icon), MEMBER(Contents, Settings),
        MEMBER(Contents, SupportPlatfrom)));

CONTRACT(Settings,
    std::make_tuple(MEMBER(Settings, StartMovie), MEMBER(Settings, Hidden), MEMBER(Settings, StartDate),
        MEMBER(Settings, EndDate)));

// Android and WinUI are types as well as members; MEMBER qualifies them with SupportPlatfrom, so
// the members are meant.
CONTRACT(SupportPlatfrom, std::make_tuple(MEMBER(SupportPlatfrom, Android), MEMBER(SupportPlatfrom, WinUI)));

CONTRACT(Android,
    std::make_tuple(MEMBER(Android, Apk), MEMBER(Android, Package), MEMBER(Android, StartMovie), MEMBER(Android, Version),
        MEMBER(Android, Duration)));

CONTRACT(WinUI,
    std::make_tuple(MEMBER(WinUI, Image), MEMBER(WinUI, InstallPath), MEMBER(WinUI, Program), MEMBER(WinUI, StartMovie),
        MEMBER(WinUI, Version), MEMBER(WinUI, Duration)));

// The first text is the declared name and the second an explicit one, which buildInfo reports
// separately as ExplicitName. MEMBER gives no explicit name.
CONTRACT(AliveData, std::make_tuple(Field("Time", "time", &AliveData::Time)));

CONTRACT(ClientParames,
    std::make_tuple(MEMBER(ClientParames, DeviceKey), MEMBER(ClientParames, Timeout), MEMBER(ClientParames, DebugLogLevel),
        MEMBER(ClientParames, SyncPosFrame), MEMBER(ClientParames, SyncStepFrame)));

// Debug and ZELHttpUrl have an explicit name equal to the declared one. That is not the same as
// MEMBER: their descriptions carry an ExplicitName, while those of the other members leave it
// empty.
CONTRACT(InitConfig,
    std::make_tuple(MEMBER(InitConfig, Wifi), MEMBER(InitConfig, WifiPass), Field("Debug", "Debug", &InitConfig::Debug),
        Field("ZELHttpUrl", "ZELHttpUrl", &InitConfig::ZELHttpUrl), MEMBER(InitConfig, QuitFlag),
        MEMBER(InitConfig, IsAutoDevice), MEMBER(InitConfig, DefaultContentID), MEMBER(InitConfig, TimeoutServer),
        MEMBER(InitConfig, TimeoutClient), MEMBER(InitConfig, IsDownSpace)));

CONTRACT(SettingData,
    std::make_tuple(MEMBER(SettingData, DevFlag), MEMBER(SettingData, DevServer), MEMBER(SettingData, ZelServer),
        MEMBER(SettingData, UserServer), MEMBER(SettingData, ScanServer), MEMBER(SettingData, ContentList)));

CONTRACT(Team, std::make_tuple(MEMBER(Team, Users), MEMBER(Team, ContentId)));

CONTRACT(Vector3, std::make_tuple(MEMBER(Vector3, X), MEMBER(Vector3, Y), MEMBER(Vector3, Z)));
// A specialisation of a variable template must be declared before the first code that reads it for
// this type, so it stays next to the contract.
template <> constexpr bool IsValueObject<Vector3> = true;

// The triple of the content list. Its items are read-only in the model, so reading collects
// them and builds the triple from its constructor's parameters; assigning the fields of a
// fresh triple in text order is the same thing here.
CONTRACT(ContentEntry, std::make_tuple(MEMBER(ContentEntry, Item1), MEMBER(ContentEntry, Item2), MEMBER(ContentEntry, Item3)));
// The list of these triples holds ContentEntry itself, whereas the lists of message objects hold a
// Ref to each.
template <> constexpr bool IsValueObject<ContentEntry> = true;

#undef CONTRACT
#undef MEMBER

// ---- Descriptions ----------------------------------------------------------------

template <class M> struct EntryTypeOf {
    using type = M;
};
// Strips one std::optional, so that an optional member is described by the type inside it:
// std::optional<std::int32_t> is reported as std::int32_t. Any other type passes through the
// primary template unchanged.
template <class X> struct EntryTypeOf<std::optional<X>> {
    using type = X;
};

using ListContents = std::vector<Ref<Contents>>;
using ListExperienceVo = std::vector<Ref<ExperienceVo>>;
using ListKcpDataVo = std::vector<Ref<KcpDataVo>>;
using ListUserDataVo = std::vector<Ref<UserDataVo>>;
using ListUser = std::vector<Ref<User>>;
using ListContentEntry = std::vector<ContentEntry>;
using ListInt32 = std::vector<std::int32_t>;
using ListString = std::vector<Text>;

// Describes T under the given options. The kind is chosen at compile time, so each instance
// contains only the branch that fits its type, and the member table is touched only for object
// types.
template <class T>
JsonTypeInfo buildInfo(std::string_view name, const JsonSerializerOptions& options, const AppJsonSerializerContext* origin)
{
    // Starts as a plain value with no element type, properties or parameters. A type that matches
    // none of the branches below, such as bool, is returned like this.
    JsonTypeInfo info{typeid(T), std::string(name), JsonTypeInfoKind::Value, {}, std::nullopt, {}, options, origin};
    if constexpr (std::is_enum_v<T>) {
        info.Kind = JsonTypeInfoKind::Enumeration;
    } else if constexpr (IsVector<T>::value) {
        info.Kind = JsonTypeInfoKind::List;
        // For ListInt32 this is the type of std::int32_t.
        info.ElementType = typeid(typename EntryTypeOf<typename T::value_type>::type);
    } else if constexpr (ObjectType<T>) {
        info.Kind = JsonTypeInfoKind::Object;
        // The names under the chosen policy, in the order of the contract's members; the index in
        // the loop below ties each name to its member, so both must keep the same order.
        const auto& names = NameTable<T>::Get().Names(options.NamingPolicy);
        ForEachMember<T>([&](auto index, const auto& m) {
            using M = std::decay_t<decltype(m)>;
            // The explicit name starts empty and is filled in below. The type is the member's
            // without its optional, and the declaring type comes from the member descriptor, so it
            // need not be T for a member taken over from a base table. Each member is marked
            // readable, and writable unless its descriptor is read-only.
            JsonPropertyInfo p{std::string(m.DeclaredName), std::nullopt, names[index],
                typeid(typename EntryTypeOf<typename M::Type>::type), typeid(typename M::Declaring), true, !M::ReadOnly};
            // Left unset when there is none, so a reader can tell "no explicit name" from a name
            // that happens to equal the declared one.
            if (!m.ExplicitName.empty())
                p.ExplicitName = std::string(m.ExplicitName);
            info.Properties.push_back(std::move(p));
        });
        // The triple is described as built through its constructor: its three properties lose
        // their setters, and the parameters item1, item2 and item3 take the positions 0, 1 and 2.
        // These are written out by hand, so a change to the members of ContentEntry has to be
        // repeated here.
        if constexpr (std::is_same_v<T, ContentEntry>) {
            for (auto& p : info.Properties)
                p.HasSetter = false;
            info.Parameters = {{"item1", typeid(std::int32_t), 0}, {"item2", typeid(std::string), 1},
                {"item3", typeid(std::string), 2}};
        }
    }
    return info;
}

// One row of the registry. The function pointers hide the template argument, so code that has only
// a run-time type_index can still reach the buildInfo instance made for that type.
struct Entry {
    std::type_index Type;
    std::string_view Name;
    JsonTypeInfo (*Build)(std::string_view, const JsonSerializerOptions&, const AppJsonSerializerContext*);
    void (*Prepare)(); // encodes the member names
};

template <class T> constexpr Entry makeEntry(std::string_view name)
{
    // Does nothing by default, so the context can call Prepare on each row without asking whether
    // the type has members.
    void (*prepare)() = [] {};
    // Calling Get is enough to have the name table made; the result is not needed here.
    if constexpr (ObjectType<T>)
        prepare = [] { NameTable<T>::Get(); };
    return Entry{typeid(T), name, &buildInfo<T>, prepare};
}

const std::vector<Entry>& entries()
{
    // Built at the first call, which is thread-safe and does not depend on the order in which
    // globals of different sources are initialised. It is constant afterwards, so it is read
    // without a lock. The registered name is free text and may differ from the C++ type:
    // ContentEntry goes by "ValueTupleInt32StringString". Each type should have one row, as the
    // lookup takes the first match.
    static const std::vector<Entry> entries = {
        // values
        makeEntry<bool>("Boolean"), makeEntry<float>("Single"), makeEntry<std::int32_t>("Int32"),
        makeEntry<std::string>("String"), makeEntry<DateTime>("DateTime"), makeEntry<TimeSpan>("TimeSpan"),
        // enumerations
        makeEntry<Mobility>("Mobility"), makeEntry<Gender>("Gender"), makeEntry<EnumLog>("EnumLog"),
        makeEntry<RuntimeType>("RuntimeType"), makeEntry<EnumHardwareStatus>("EnumHardwareStatus"),
        makeEntry<DeviceStatusEnum>("DeviceStatusEnum"), makeEntry<ButtonTagEnum>("ButtonTagEnum"),
        makeEntry<ExperienceStatusEnum>("ExperienceStatusEnum"),
        // message records
        makeEntry<BaseMessage>("BaseMessage"), makeEntry<BaseResponseMessage>("BaseResponseMessage"),
        makeEntry<User>("User"), makeEntry<DeviceBaseModel>("DeviceBaseModel"), makeEntry<UserDataModel>("UserDataModel"),
        makeEntry<BindUserRequestMessage>("BindUserRequestMessage"),
        makeEntry<BindUserResponseMessage>("BindUserResponseMessage"),
        makeEntry<GetTeamResponseMessage>("GetTeamResponseMessage"), makeEntry<TeamDataVo>("TeamDataVo"),
        makeEntry<UserDataVo>("UserDataVo"), makeEntry<RegisterDeviceRequestMessage>("RegisterDeviceRequestMessage"),
        makeEntry<RegisterDeviceResponseMessage>("RegisterDeviceResponseMessage"),
        makeEntry<ScanStopDeviceRequestMessage>("ScanStopDeviceRequestMessage"), makeEntry<KcpDataVo>("KcpDataVo"),
        makeEntry<TeamStartExperienceRequestMessage>("TeamStartExperienceRequestMessage"),
        makeEntry<TeamStartExperienceResponseMessage>("TeamStartExperienceResponseMessage"),
        makeEntry<ExperienceVo>("ExperienceVo"), makeEntry<ContentData>("ContentData"), makeEntry<Contents>("Contents"),
        makeEntry<Settings>("Settings"), makeEntry<SupportPlatfrom>("SupportPlatfrom"), makeEntry<Android>("Android"),
        makeEntry<WinUI>("WinUI"),
        // the program's models
        makeEntry<AliveData>("AliveData"), makeEntry<ClientParames>("ClientParames"), makeEntry<InitConfig>("InitConfig"),
        makeEntry<SettingData>("SettingData"), makeEntry<Team>("Team"),
        // composite values
        makeEntry<Vector3>("Vector3"), makeEntry<ContentEntry>("ValueTupleInt32StringString"),
        // lists
        makeEntry<ListContents>("ListContents"), makeEntry<ListExperienceVo>("ListExperienceVo"),
        makeEntry<ListKcpDataVo>("ListKcpDataVo"), makeEntry<ListUserDataVo>("ListUserDataVo"),
        makeEntry<ListUser>("ListUser"), makeEntry<ListContentEntry>("ListValueTupleInt32StringString"),
        makeEntry<ListInt32>("ListInt32"), makeEntry<ListString>("ListString"),
    };
    return entries;
}

} // namespace Ferolin::Kavendrel::Json

namespace Ferolin::Kavendrel {

// Defined here and held by pointer, which keeps the mutex and the map out of the class definition.
struct AppJsonSerializerContext::Cache {
    // Guards Infos, which const calls from several threads may fill.
    std::mutex Mutex;
    // One description for each combination of type, naming policy and indentation. Nothing is ever
    // removed, and each description has its own allocation, so the pointers handed out stay valid
    // as long as the cache does.
    std::map<std::tuple<std::type_index, JsonNamingPolicy, bool>, std::unique_ptr<JsonTypeInfo>> Infos;
};

AppJsonSerializerContext::AppJsonSerializerContext()
    : m_cache(std::make_unique<Cache>())
{
    // Every member name is escaped and encoded once, before the first write.
    for (const auto& entry : Json::entries())
        entry.Prepare();
}

// The one shared context, constructed at the first call, even when several threads make that call
// together.
const AppJsonSerializerContext& AppJsonSerializerContext::Default()
{
    static const AppJsonSerializerContext instance;
    return instance;
}

// Gives null for a type that is not registered. Otherwise equal types and options give the same
// pointer each time, because the description is built once and kept.
const JsonTypeInfo* AppJsonSerializerContext::GetTypeInfo(std::type_index type, const JsonSerializerOptions& options) const
{
    const auto& entries = Json::entries();
    // A linear search that needs no lock, as the registry does not change. An unknown type returns
    // before the cache is touched and so leaves no empty slot behind.
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Json::Entry& e) { return e.Type == type; });
    if (entry == entries.end())
        return nullptr;
    // Held during the build as well, so two threads cannot build the same description. buildInfo
    // does not call back into GetTypeInfo, which would block on this mutex.
    std::lock_guard lock(m_cache->Mutex);
    // Creates an empty slot for a new key. If the build throws, the slot stays empty and the next
    // call tries again. Only these two options are in the key: a further option that influenced a
    // description would have to be added, or the first caller's result would be given to the
    // others.
    auto& slot = m_cache->Infos[{type, options.NamingPolicy, options.WriteIndented}];
    if (!slot)
        slot = std::make_unique<JsonTypeInfo>(entry->Build(entry->Name, options, this));
    return slot.get();
}

// In registry order, from the plain values to the lists.
std::vector<std::type_index> AppJsonSerializerContext::Entries() const
{
    std::vector<std::type_index> types;
    for (const auto& entry : Json::entries())
        types.push_back(entry.Type);
    return types;
}

// Dereferences without a test, so the type must have a row in entries(); the types passed by the
// accessors below all do. A new accessor needs its row first.
const JsonTypeInfo& AppJsonSerializerContext::cached(std::type_index type) const
{
    return *GetTypeInfo(type, RegistryDefaults());
}

// The type is qualified because inside the class the bare name InitConfig means this method; the
// same holds for the accessors that follow.
const JsonTypeInfo& AppJsonSerializerContext::InitConfig() const { return cached(typeid(Models::InitConfig)); }
const JsonTypeInfo& AppJsonSerializerContext::SettingData() const { return cached(typeid(Models::SettingData)); }
const JsonTypeInfo& AppJsonSerializerContext::TimeSpan() const { return cached(typeid(Message::TimeSpan)); }
const JsonTypeInfo& AppJsonSerializerContext::Mobility() const { return cached(typeid(Message::Mobility)); }
const JsonTypeInfo& AppJsonSerializerContext::Gender() const { return cached(typeid(Message::Gender)); }
const JsonTypeInfo& AppJsonSerializerContext::EnumLog() const { return cached(typeid(Message::EnumLog)); }
const JsonTypeInfo& AppJsonSerializerContext::RuntimeType() const { return cached(typeid(Message::RuntimeType)); }
const JsonTypeInfo& AppJsonSerializerContext::EnumHardwareStatus() const
{
    return cached(typeid(Message::EnumHardwareStatus));
}
const JsonTypeInfo& AppJsonSerializerContext::DeviceStatusEnum() const
{
    return cached(typeid(Message::Http::DeviceStatusEnum));
}
const JsonTypeInfo& AppJsonSerializerContext::ButtonTagEnum() const { return cached(typeid(Message::Http::ButtonTagEnum)); }
const JsonTypeInfo& AppJsonSerializerContext::ExperienceStatusEnum() const
{
    return cached(typeid(Message::Http::ExperienceStatusEnum));
}

template <class T> std::string AppJsonSerializerContext::Serialize(const T& value, const JsonSerializerOptions& options)
{
    // Called for its effect alone: the first call constructs the context, which prepares the
    // member names, and later calls find it ready.
    Default();
    return Json::Write(value, options);
}

template <class T>
std::optional<T> AppJsonSerializerContext::Deserialize(std::string_view json, const JsonSerializerOptions& options)
{
    // Reading also goes through the default context first, so it makes no difference whether a
    // program's first JSON operation is a read or a write.
    Default();
    return Json::Read<T>(json, options);
}

// Writing and reading exist for the registered types and no others.
#define REGISTERED(T)                                                                                                  \
    template std::string AppJsonSerializerContext::Serialize<T>(const T&, const JsonSerializerOptions&);               \
    template std::optional<T> AppJsonSerializerContext::Deserialize<T>(std::string_view, const JsonSerializerOptions&)

// The template bodies are in this source, so another source can link only against the types
// instantiated here; using any other type fails at link time. The list follows the rows of
// entries() one for one and in the same order, so a type is added to or removed from both.
REGISTERED(bool);
REGISTERED(float);
REGISTERED(std::int32_t);
REGISTERED(std::string);
// The using directives of the Json namespace do not reach this far, so message types are spelled
// from Message, the program's models from Models and the list aliases from Json.
REGISTERED(Message::DateTime);
REGISTERED(Message::TimeSpan);
REGISTERED(Message::Mobility);
REGISTERED(Message::Gender);
REGISTERED(Message::EnumLog);
REGISTERED(Message::RuntimeType);
REGISTERED(Message::EnumHardwareStatus);
REGISTERED(Message::Http::DeviceStatusEnum);
REGISTERED(Message::Http::ButtonTagEnum);
REGISTERED(Message::Http::ExperienceStatusEnum);
REGISTERED(Message::BaseMessage);
REGISTERED(Message::Http::BaseResponseMessage);
REGISTERED(Message::User);
REGISTERED(Message::Models::DeviceBaseModel);
REGISTERED(Message::Models::UserDataModel);
REGISTERED(Message::Http::BindUserRequestMessage);
REGISTERED(Message::Http::BindUserResponseMessage);
REGISTERED(Message::Http::GetTeamResponseMessage);
REGISTERED(Message::Http::TeamDataVo);
REGISTERED(Message::Http::UserDataVo);
REGISTERED(Message::Http::RegisterDeviceRequestMessage);
REGISTERED(Message::Http::RegisterDeviceResponseMessage);
REGISTERED(Message::Http::ScanStopDeviceRequestMessage);
REGISTERED(Message::Http::KcpDataVo);
REGISTERED(Message::Http::TeamStartExperienceRequestMessage);
REGISTERED(Message::Http::TeamStartExperienceResponseMessage);
REGISTERED(Message::Http::ExperienceVo);
REGISTERED(Message::Http::ContentData);
REGISTERED(Message::Http::Contents);
REGISTERED(Message::Http::Settings);
REGISTERED(Message::Http::SupportPlatfrom);
REGISTERED(Message::Http::Android);
REGISTERED(Message::Http::WinUI);
REGISTERED(Models::AliveData);
REGISTERED(Models::ClientParames);
REGISTERED(Models::InitConfig);
REGISTERED(Models::SettingData);
REGISTERED(Models::Team);
REGISTERED(Message::Vector3);
REGISTERED(Models::ContentEntry);
// A list is a type of its own: registering Contents does not make a vector of them usable at the
// top level, so each list needs its own line.
REGISTERED(Json::ListContents);
REGISTERED(Json::ListExperienceVo);
REGISTERED(Json::ListKcpDataVo);
REGISTERED(Json::ListUserDataVo);
REGISTERED(Json::ListUser);
REGISTERED(Json::ListContentEntry);
REGISTERED(Json::ListInt32);
REGISTERED(Json::ListString);

#undef REGISTERED

} // namespace Ferolin::Kavendrel
