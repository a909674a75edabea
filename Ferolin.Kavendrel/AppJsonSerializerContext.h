#pragma once

#include "Ferolin.Kavendrel/Json/JsonException.h"
#include "Ferolin.Kavendrel/Json/JsonSerializerOptions.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Ferolin::Kavendrel {

class AppJsonSerializerContext;

enum class JsonTypeInfoKind { Value, Enumeration, Object, List };

struct JsonPropertyInfo {
    std::string DeclaredName;
    std::optional<std::string> ExplicitName;
    std::string Name; // the JSON name under the description's options
    std::type_index PropertyType;
    std::type_index DeclaringType;
    bool HasGetter = true;
    bool HasSetter = true;
};

struct JsonParameterInfo {
    std::string Name;
    std::type_index ParameterType;
    int Position = 0;
};

// What the registry knows of one of its types under one option set.
struct JsonTypeInfo {
    std::type_index Type;
    std::string Name;
    JsonTypeInfoKind Kind;
    std::vector<JsonPropertyInfo> Properties; // objects: in encoded order
    std::optional<std::type_index> ElementType; // lists
    std::vector<JsonParameterInfo> Parameters; // the triple's constructor
    JsonSerializerOptions Options;
    const AppJsonSerializerContext* OriginatingResolver = nullptr;
};

// The one registry of JSON descriptions: the message records, the program's models and the
// lists and values they hold. Nothing outside it can be written or read. Writing and reading
// are templates instantiated for exactly the registered types, so asking for any other type
// fails to link; GetTypeInfo answers none for it at run time.
class AppJsonSerializerContext {
public:
    static const AppJsonSerializerContext& Default();

    // Names as declared, compact: reading "setting.json" and "init.json".
    static JsonSerializerOptions RegistryDefaults() { return {}; }
    // Names as declared, indented: writing both files.
    static JsonSerializerOptions FileOptions() { return {JsonNamingPolicy::None, true}; }
    // Camel-case names, compact: every back-end body and answer.
    static JsonSerializerOptions WireOptions() { return {JsonNamingPolicy::CamelCase, false}; }

    // The description of type under options, or nullptr when type is not registered.
    const JsonTypeInfo* GetTypeInfo(std::type_index type, const JsonSerializerOptions& options) const;

    // The registered types, in registry order.
    std::vector<std::type_index> Entries() const;

    // Descriptions under the registry defaults, built once.
    const JsonTypeInfo& InitConfig() const;
    const JsonTypeInfo& SettingData() const;
    const JsonTypeInfo& TimeSpan() const;
    const JsonTypeInfo& Mobility() const;
    const JsonTypeInfo& Gender() const;
    const JsonTypeInfo& EnumLog() const;
    const JsonTypeInfo& RuntimeType() const;
    const JsonTypeInfo& EnumHardwareStatus() const;
    const JsonTypeInfo& DeviceStatusEnum() const;
    const JsonTypeInfo& ButtonTagEnum() const;
    const JsonTypeInfo& ExperienceStatusEnum() const;

    // Writes value by the description of its declared type T. Throws JsonException.
    template <class T> static std::string Serialize(const T& value, const JsonSerializerOptions& options);
    // A missing value is written as null.
    template <class T> static std::string Serialize(const std::optional<T>& value, const JsonSerializerOptions& options)
    {
        return value ? Serialize(*value, options) : std::string("null");
    }

    // Reads one JSON text as T: the value, nothing for the JSON null, or JsonException.
    // A failed read gives no part of the value.
    template <class T> static std::optional<T> Deserialize(std::string_view json, const JsonSerializerOptions& options);

    AppJsonSerializerContext(const AppJsonSerializerContext&) = delete;
    AppJsonSerializerContext& operator=(const AppJsonSerializerContext&) = delete;

private:
    AppJsonSerializerContext();
    struct Cache;
    std::unique_ptr<Cache> m_cache;
    const JsonTypeInfo& cached(std::type_index type) const;
};

} // namespace Ferolin::Kavendrel
