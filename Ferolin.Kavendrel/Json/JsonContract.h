/*
 * Turns typed C++ values into JSON text and back, driven at compile time by the member tuples in
 * ObjectContract. Write walks a value recursively through WriteValue. Read builds a Reader on a
 * root Slot, a target pointer with the SlotOps for its type; for each value the Reader asks the
 * innermost Frame for the next Slot and calls the matching operation, which stores the value or
 * returns a new Frame. NameTable, the slot table and the member tuple share one index per member.
 * Mismatches come back as false and end as a JsonException from Reader::Run.
 */
#pragma once

// The machinery behind AppJsonSerializerContext: member tables, and the writer and
// reader that walk them. Only the registry's translation unit (and benchmarks) include it;
// everyone else goes through AppJsonSerializerContext.h.

#include "Ferolin.Kavendrel/Json/JsonException.h"
#include "Ferolin.Kavendrel/Json/JsonFormat.h"
#include "Ferolin.Kavendrel/Json/JsonSerializerOptions.h"
#include "Ferolin.Kavendrel/Json/JsonWriter.h"
#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Vector3.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Ferolin::Kavendrel::Json {

// ---- Member tables ---------------------------------------------------------------

template <class Owner, class M> struct FieldMember {
    using Type = M;
    using Declaring = Owner;
    // Tells WriteValue and memberSlot at compile time whether the member has storage to point at
    // or only a getter.
    static constexpr bool ReadOnly = false;
    std::string_view DeclaredName;
    std::string_view ExplicitName; // empty: none
    M Owner::*Pointer;
};

// A member with a getter and no storage; written, never read.
template <class Owner, class R> struct ComputedMember {
    using Type = R;
    using Declaring = Owner;
    static constexpr bool ReadOnly = true;
    std::string_view DeclaredName;
    std::string_view ExplicitName;
    R (Owner::*Getter)() const;
};

template <class Owner, class M> constexpr auto Field(std::string_view name, M Owner::*p)
{
    return FieldMember<Owner, M>{name, {}, p};
}
// The given JSON name is used under both policies; camel casing does not touch it.
template <class Owner, class M> constexpr auto Field(std::string_view name, std::string_view jsonName, M Owner::*p)
{
    return FieldMember<Owner, M>{name, jsonName, p};
}
template <class Owner, class R> constexpr auto Computed(std::string_view name, R (Owner::*g)() const)
{
    return ComputedMember<Owner, R>{name, {}, g};
}

// Specialised once per object type: Name, Members (own members in declaration order,
// then the base's), and IsValue for types that can never be null (the vector, the triple).
template <class T> struct ObjectContract;

// A type counts as an object once its ObjectContract specialisation has Members; the primary
// template is only declared, so other types fail the test.
template <class T>
concept ObjectType = requires { ObjectContract<T>::Members; };

// Objects that are values on the other side of the wire (the vector, the triple): the JSON
// null cannot stand for them.
template <class T> constexpr bool IsValueObject = false;

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

template <class T> constexpr std::size_t MemberCount = std::tuple_size_v<std::remove_cv_t<decltype(ObjectContract<T>::Members)>>;

// Calls f for the members in tuple order, which is the order they are written in. The index
// arrives as an integral_constant, so it is also usable as a constant.
template <class T, class F, std::size_t... I> constexpr void ForEachMemberImpl(F&& f, std::index_sequence<I...>)
{
    (f(std::integral_constant<std::size_t, I>{}, std::get<I>(ObjectContract<T>::Members)), ...);
}
template <class T, class F> constexpr void ForEachMember(F&& f)
{
    ForEachMemberImpl<T>(std::forward<F>(f), std::make_index_sequence<MemberCount<T>>{});
}

// The JSON names of a type's members under both naming policies, plain and pre-encoded
// (quoted and escaped), made once per type.
template <class T> struct NameTable {
    std::array<std::string, MemberCount<T>> Plain, Camel, PlainEncoded, CamelEncoded;

    NameTable()
    {
        ForEachMember<T>([this](auto index, const auto& m) {
            const std::string declared(m.ExplicitName.empty() ? m.DeclaredName : m.ExplicitName);
            Plain[index] = declared;
            Camel[index] = m.ExplicitName.empty() ? JsonFormat::ToCamelCase(declared) : declared;
            JsonFormat::AppendEscapedString(PlainEncoded[index], Plain[index]);
            JsonFormat::AppendEscapedString(CamelEncoded[index], Camel[index]);
        });
    }

    static const NameTable& Get()
    {
        // Built at the first use of T, once even with several threads, and alive until the program
        // ends, so frames may keep pointers into it.
        static const NameTable table;
        return table;
    }
    const auto& Names(JsonNamingPolicy p) const { return p == JsonNamingPolicy::CamelCase ? Camel : Plain; }
    const auto& Encoded(JsonNamingPolicy p) const { return p == JsonNamingPolicy::CamelCase ? CamelEncoded : PlainEncoded; }
};

// ---- Writing ---------------------------------------------------------------------

template <class T> void WriteValue(JsonWriter& w, const T& v, JsonNamingPolicy policy)
{
    // The branch is picked at compile time for T. Optionals and lists recurse with their inner
    // type, and whatever matches no branch before the last must have an ObjectContract.
    if constexpr (IsOptional<T>::value) {
        if (!v)
            w.Null();
        else
            WriteValue(w, *v, policy);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.Bool(v);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        w.Int(v);
    } else if constexpr (std::is_same_v<T, float>) {
        w.Float(v);
    } else if constexpr (std::is_enum_v<T>) {
        // Enumerations travel as their number, not their name; MakeOps reads them back the same
        // way.
        w.Int(static_cast<std::int32_t>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.String(v);
    } else if constexpr (std::is_same_v<T, Message::DateTime>) {
        w.DateTime(v);
    } else if constexpr (std::is_same_v<T, Message::TimeSpan>) {
        w.TimeSpan(v);
    } else if constexpr (IsVector<T>::value) {
        w.StartArray();
        for (const auto& element : v)
            WriteValue(w, element, policy);
        w.EndArray();
    } else {
        static_assert(ObjectType<T>, "not a type of the JSON contract");
        // Names come already quoted and escaped, so no member name is encoded again for each
        // object.
        const auto& names = NameTable<T>::Get().Encoded(policy);
        w.StartObject();
        ForEachMember<T>([&](auto index, const auto& m) {
            w.PropertyName(names[index]);
            if constexpr (std::decay_t<decltype(m)>::ReadOnly)
                WriteValue(w, (v.*m.Getter)(), policy);
            else
                WriteValue(w, v.*m.Pointer, policy);
        });
        w.EndObject();
    }
}

// ---- Reading ---------------------------------------------------------------------

struct NumberToken {
    enum Kind { Integer, Unsigned, Float } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    // A view of the parser's own string, good only during the Number call.
    std::string_view text; // the literal, for floats
};

class Reader;
struct Frame;

// What to do with the next JSON value for one target of a known type.
struct SlotOps {
    const char* TypeName;
    // Targets come in as void* and are cast back to the type the table was made for, so a Slot
    // must pair a target with the table of its own type. An operation returns false, or a null
    // frame, for a value the type does not take, and the Reader turns that into the error.
    bool (*Null)(void*);
    bool (*Boolean)(void*, bool);
    bool (*Number)(void*, const NumberToken&);
    // Not const: the text operation moves the string out of the parser's buffer.
    bool (*String)(void*, std::string&);
    std::unique_ptr<Frame> (*StartObject)(void*, Reader&);
    std::unique_ptr<Frame> (*StartArray)(void*, Reader&);
};

struct Slot {
    void* Target;
    const SlotOps* Ops;
};

// An object or array being read.
struct Frame {
    virtual ~Frame() = default;
    virtual bool Key(std::string&) { return false; }
    // Called once for each value, as it may change the frame: a ListFrame adds an element.
    virtual Slot Next() = 0;
    virtual void AppendPath(std::string& path) const = 0;
};

const Slot& SkipSlot();

class Reader {
public:
    Reader(Slot root, const JsonSerializerOptions& options)
        : m_root(root)
        , m_policy(options.NamingPolicy)
        , m_maxDepth(options.MaxDepth)
    {
    }

    JsonNamingPolicy Policy() const { return m_policy; }

    // Reads one complete JSON text into the root slot; throws JsonException on any mismatch.
    void Run(std::string_view text);

    // nlohmann's SAX interface.
    bool null() { return scalar([](Slot s) { return s.Ops->Null(s.Target); }); }
    bool boolean(bool v) { return scalar([v](Slot s) { return s.Ops->Boolean(s.Target, v); }); }
    bool number_integer(std::int64_t v)
    {
        return scalar([v](Slot s) { return s.Ops->Number(s.Target, NumberToken{NumberToken::Integer, v, 0, {}}); });
    }
    bool number_unsigned(std::uint64_t v)
    {
        return scalar([v](Slot s) { return s.Ops->Number(s.Target, NumberToken{NumberToken::Unsigned, 0, v, {}}); });
    }
    // The double is ignored and the literal passed on, so ReadFloat converts from the text itself
    // and not from an already rounded number.
    bool number_float(double, const std::string& text)
    {
        return scalar([&text](Slot s) { return s.Ops->Number(s.Target, NumberToken{NumberToken::Float, 0, 0, text}); });
    }
    bool string(std::string& v) { return scalar([&v](Slot s) { return s.Ops->String(s.Target, v); }); }
    bool binary(nlohmann::json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& k)
    {
        // A name comes only inside an object, whose frame is then on top of the stack, so back()
        // is valid.
        if (!m_frames.back()->Key(k))
            return fail("unexpected member name");
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex);

private:
    Slot target()
    {
        if (m_frames.empty())
            return m_root;
        return m_frames.back()->Next();
    }

    template <class F> bool scalar(F&& f)
    {
        // Kept in m_current so that mismatch can name the expected type.
        m_current = target();
        // mismatch returns false, so a refused value records its error and ends the parse.
        return f(m_current) || mismatch();
    }

    bool open(bool object);
    bool close()
    {
        m_frames.pop_back();
        return true;
    }
    bool mismatch();
    bool fail(std::string message);

    Slot m_root;
    Slot m_current{nullptr, nullptr};
    JsonNamingPolicy m_policy;
    int m_maxDepth;
    // The containers still open, outermost first; the size is the nesting depth that open()
    // checks.
    std::vector<std::unique_ptr<Frame>> m_frames;
    std::string m_error;
};

// These fill the SlotOps entries for JSON kinds a type does not take; false or a null frame leads
// to Reader::mismatch.
inline bool RejectNull(void*) { return false; }
inline bool RejectBool(void*, bool) { return false; }
inline bool RejectNumber(void*, const NumberToken&) { return false; }
inline bool RejectString(void*, std::string&) { return false; }
inline std::unique_ptr<Frame> RejectContainer(void*, Reader&) { return nullptr; }

bool ReadInt32(const NumberToken& n, std::int32_t& out);
bool ReadFloat(const NumberToken& n, float& out);

template <class T> const SlotOps& OpsFor();

template <class T> struct ObjectFrame final : Frame {
    T* Object;
    JsonNamingPolicy Policy;
    // Set by Key and handed out by Next for the value that follows the name.
    Slot Pending{nullptr, nullptr};
    // Points into the NameTable; null before the first name and while an unknown member is being
    // skipped.
    const std::string* CurrentKey = nullptr;

    ObjectFrame(T* object, JsonNamingPolicy policy)
        : Object(object)
        , Policy(policy)
    {
    }

    bool Key(std::string& key) override
    {
        // Made at compile time: one function per member that turns the object's address into the
        // slot of that member.
        static constexpr auto slots = slotTable(std::make_index_sequence<MemberCount<T>>{});
        const auto& names = NameTable<T>::Get().Names(Policy);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The comparison is exact, case included. A name that comes twice gets the same slot
            // again, so the later value replaces the earlier one.
            if (names[i] == key) {
                Pending = slots[i](Object);
                CurrentKey = &names[i];
                return true;
            }
        }
        // A member the type lacks is passed over with its whole value.
        Pending = SkipSlot();
        CurrentKey = nullptr;
        return true;
    }

    Slot Next() override { return Pending; }

    void AppendPath(std::string& path) const override
    {
        // An unknown member adds nothing, so the path ends at the object.
        if (CurrentKey) {
            path.push_back('.');
            path.append(*CurrentKey);
        }
    }

private:
    template <std::size_t I> static Slot memberSlot(T* o)
    {
        const auto& m = std::get<I>(ObjectContract<T>::Members);
        using M = std::decay_t<decltype(m)>;
        // Computed members have no storage; their value in the text is skipped, so their presence
        // in written text does not stop it from being read.
        if constexpr (M::ReadOnly)
            return SkipSlot();
        else
            return Slot{&(o->*m.Pointer), &OpsFor<typename M::Type>()};
    }

    template <std::size_t... I> static constexpr auto slotTable(std::index_sequence<I...>)
    {
        return std::array<Slot (*)(T*), sizeof...(I)>{&memberSlot<I>...};
    }
};

template <class E> struct ListFrame final : Frame {
    std::vector<E>* List;
    explicit ListFrame(std::vector<E>* list)
        : List(list)
    {
    }
    Slot Next() override
    {
        // The element is made first and filled in place. Its address holds until the next
        // emplace_back, which comes only when this element is complete.
        List->emplace_back();
        return Slot{&List->back(), &OpsFor<E>()};
    }
    void AppendPath(std::string& path) const override
    {
        // The element being read is the last: a bad third element makes the size 3 and gives
        // "[2]".
        path.append("[").append(std::to_string(List->empty() ? 0 : List->size() - 1)).append("]");
    }
};

// The name appears in mismatch's message. For objects only the pointer is kept, so
// ObjectContract<T>::Name must end in a NUL.
template <class T> constexpr const char* TypeNameOf()
{
    if constexpr (IsOptional<T>::value)
        return TypeNameOf<typename T::value_type>();
    else if constexpr (std::is_same_v<T, bool>)
        return "Boolean";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<T, float>)
        return "Single";
    else if constexpr (std::is_enum_v<T>)
        return "enumeration";
    else if constexpr (std::is_same_v<T, std::string>)
        return "String";
    else if constexpr (std::is_same_v<T, Message::DateTime>)
        return "DateTime";
    else if constexpr (std::is_same_v<T, Message::TimeSpan>)
        return "TimeSpan";
    else if constexpr (IsVector<T>::value)
        return "list";
    else
        return ObjectContract<T>::Name.data();
}

template <class T> constexpr SlotOps MakeOps()
{
    // All kinds are refused first; each branch below then allows only what its type can hold.
    SlotOps ops{TypeNameOf<T>(), RejectNull, RejectBool, RejectNumber, RejectString, RejectContainer, RejectContainer};
    if constexpr (IsOptional<T>::value) {
        using X = typename T::value_type;
        // Null is the one kind settled here; the others create the inner value and pass on to the
        // operations of X.
        ops.Null = [](void* p) {
            static_cast<T*>(p)->reset();
            return true;
        };
        // emplace discards a value from an earlier duplicate, so the inner operation starts from a
        // fresh X.
        ops.Boolean = [](void* p, bool v) { return OpsFor<X>().Boolean(&static_cast<T*>(p)->emplace(), v); };
        ops.Number = [](void* p, const NumberToken& n) { return OpsFor<X>().Number(&static_cast<T*>(p)->emplace(), n); };
        ops.String = [](void* p, std::string& v) { return OpsFor<X>().String(&static_cast<T*>(p)->emplace(), v); };
        ops.StartObject = [](void* p, Reader& r) { return OpsFor<X>().StartObject(&static_cast<T*>(p)->emplace(), r); };
        ops.StartArray = [](void* p, Reader& r) { return OpsFor<X>().StartArray(&static_cast<T*>(p)->emplace(), r); };
    } else if constexpr (std::is_same_v<T, bool>) {
        ops.Boolean = [](void* p, bool v) {
            *static_cast<bool*>(p) = v;
            return true;
        };
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        ops.Number = [](void* p, const NumberToken& n) { return ReadInt32(n, *static_cast<std::int32_t*>(p)); };
    } else if constexpr (std::is_same_v<T, float>) {
        ops.Number = [](void* p, const NumberToken& n) { return ReadFloat(n, *static_cast<float*>(p)); };
    } else if constexpr (std::is_enum_v<T>) {
        ops.Number = [](void* p, const NumberToken& n) {
            std::int32_t v = 0;
            // Only the Int32 range is tested, not whether the enumeration declares the number.
            if (!ReadInt32(n, v))
                return false;
            *static_cast<T*>(p) = static_cast<T>(v);
            return true;
        };
    } else if constexpr (std::is_same_v<T, std::string>) {
        ops.String = [](void* p, std::string& v) {
            *static_cast<std::string*>(p) = std::move(v);
            return true;
        };
    } else if constexpr (std::is_same_v<T, Message::DateTime>) {
        ops.String = [](void* p, std::string& v) { return JsonFormat::ParseDateTime(v, *static_cast<Message::DateTime*>(p)); };
    } else if constexpr (std::is_same_v<T, Message::TimeSpan>) {
        ops.String = [](void* p, std::string& v) { return JsonFormat::ParseTimeSpan(v, *static_cast<Message::TimeSpan*>(p)); };
    } else if constexpr (IsVector<T>::value) {
        ops.StartArray = [](void* p, Reader&) -> std::unique_ptr<Frame> {
            auto* list = static_cast<T*>(p);
            // A list given twice keeps only the later elements.
            list->clear();
            return std::make_unique<ListFrame<typename T::value_type>>(list);
        };
    } else {
        static_assert(ObjectType<T>, "not a type of the JSON contract");
        ops.StartObject = [](void* p, Reader& r) -> std::unique_ptr<Frame> {
            // Every object starts from its constructor's values, also one given twice.
            *static_cast<T*>(p) = T();
            return std::make_unique<ObjectFrame<T>>(static_cast<T*>(p), r.Policy());
        };
    }
    return ops;
}

template <class T> const SlotOps& OpsFor()
{
    // One table per type at a fixed address, so a Slot can hold a pointer to it without owning
    // anything.
    static constexpr SlotOps ops = MakeOps<T>();
    return ops;
}

// ---- Whole values ----------------------------------------------------------------

// Types that are references on the other side of the wire: text, lists and records may be
// the JSON null. The vector, the triple and the scalars may not.
template <class T> constexpr bool IsNullable()
{
    // Decides in Read whether a JSON null at the top gives an empty optional or an exception.
    if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value)
        return true;
    else if constexpr (ObjectType<T>)
        return !IsValueObject<T>;
    else
        return false;
}

template <class T> std::string Write(const T& value, const JsonSerializerOptions& options)
{
    JsonWriter w(options.WriteIndented, options.MaxDepth);
    WriteValue(w, value, options.NamingPolicy);
    return std::move(w.Text());
}

template <class T> std::optional<T> Read(std::string_view text, const JsonSerializerOptions& options)
{
    if constexpr (IsNullable<T>()) {
        // Reading into the optional itself lets "null" leave it empty; other text fills it through
        // the optional's operations.
        std::optional<T> result;
        Reader(Slot{&result, &OpsFor<std::optional<T>>()}, options).Run(text);
        return result;
    } else {
        // For a scalar or a value object "null" meets RejectNull and throws, so the returned
        // optional then holds a value.
        T result{};
        Reader(Slot{&result, &OpsFor<T>()}, options).Run(text);
        return result;
    }
}

} // namespace Ferolin::Kavendrel::Json
