// What a definition key does to a page object, class by class. Every object
// class that takes keys of its own has one table of properties, chained to
// its base class's table: the definition loader applies keys through it, and
// commands find, read and set properties by their key names through the
// same table.
#pragma once

#include "store/Definition.h"

#include <QColor>
#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct QMetaObject;

namespace qv {

class TQuarvelObj;

// How a property's value reads back as text.
enum class TPropertyKind : uint8_t {
    Text,    // as written
    Integer, // a decimal number
    Boolean, // "Yes" or "No"
    Color,   // a colour reference (0x00BBGGRR, or a transparent-colour value) in decimal
    Refused, // the class does not take this key, though its base class does
};

struct TObjProperty {
    const char* Key = nullptr; // the definition key with its "=", e.g. "UPIMAGE="
    int16_t Code = -1;         // the key's code, looked up when the table is built
    TPropertyKind Kind = TPropertyKind::Text;
    // Applies a value as the definition reader gives it.
    void (*Apply)(TQuarvelObj& object, const TKeyValue& value) = nullptr;
    // The current value, as a definition line would write it.
    std::string (*Read)(const TQuarvelObj& object) = nullptr;
};

// Key codes lie below this; tables index their properties by code.
constexpr int kKeyCodeLimit = 1024;

// The properties a class takes: its base class's, with its own added,
// overriding or refusing them. Built once per class; looking a code up is
// one array index.
class TPropertyTable {
public:
    // `own` are the class's own properties; a later one overrides an earlier
    // one and the base table's property of the same key.
    TPropertyTable(const QMetaObject& objectClass, const TPropertyTable* base,
                   std::initializer_list<std::span<const TObjProperty>> own);
    TPropertyTable(const TPropertyTable&) = delete;
    TPropertyTable& operator=(const TPropertyTable&) = delete;

    // The property of a key code; null when the class does not take it.
    const TObjProperty* Find(int code) const {
        if (code < 0 || code >= kKeyCodeLimit || Slot[code] == 0)
            return nullptr;
        return Taken[Slot[code] - 1];
    }
    // Every property the class takes, by code.
    std::span<const TObjProperty* const> All() const { return Taken; }
    // The class's own properties as given, refusals included.
    std::span<const TObjProperty> Own() const { return OwnProperties; }
    const TPropertyTable* Base() const { return BaseTable; }
    const QMetaObject& ObjectClass() const { return *Class; }

private:
    const QMetaObject* Class;
    const TPropertyTable* BaseTable;
    std::vector<TObjProperty> OwnProperties;
    std::vector<const TObjProperty*> Taken;
    std::array<uint16_t, kKeyCodeLimit> Slot{}; // 1-based index into Taken, 0 for none
};

// The property of `object`'s class for a key name, with or without its "="
// and in any case; null when the key is unknown or the class does not take it.
const TObjProperty* FindProperty(const TQuarvelObj& object, std::string_view keyName);
// The property's current value as text.
std::string PropertyText(const TQuarvelObj& object, const TObjProperty& property);
// Sets the property from text, read as the definition reader reads the key's
// values ("Yes" is true, integers in decimal or hexadecimal). False, and
// nothing set, when a number or colour property is given no number.
bool SetPropertyText(TQuarvelObj& object, const TObjProperty& property, std::string_view value);

// A colour as the colour reference that gives it.
std::string ColorRefText(const QColor& colour);

// ---------------------------------------------------------------------------
// Making properties. Members are given as pointers to members; the classes
// make their tables inside their own scope, so protected and private members
// serve as well as public ones.

namespace detail {

template <class T> struct TMemberOf;
template <class C, class V> struct TMemberOf<V C::*> {
    using Class = C;
    using Value = V;
};

} // namespace detail

// A text member that takes the value as written.
template <auto Member> constexpr TObjProperty TextField(const char* key) {
    using C = typename detail::TMemberOf<decltype(Member)>::Class;
    return {key, -1, TPropertyKind::Text,
            [](TQuarvelObj& o, const TKeyValue& v) { static_cast<C&>(o).*Member = v.Text; },
            [](const TQuarvelObj& o) { return std::string(static_cast<const C&>(o).*Member); }};
}

// An integer member, its value clamped to `Lo` to `Hi`.
template <auto Member, int Lo = INT_MIN, int Hi = INT_MAX>
constexpr TObjProperty IntField(const char* key, TPropertyKind kind = TPropertyKind::Integer) {
    using C = typename detail::TMemberOf<decltype(Member)>::Class;
    using V = typename detail::TMemberOf<decltype(Member)>::Value;
    return {
        key, -1, kind,
        [](TQuarvelObj& o, const TKeyValue& v) {
            static_cast<C&>(o).*Member = static_cast<V>(v.Int < Lo ? Lo : v.Int > Hi ? Hi : v.Int);
        },
        [](const TQuarvelObj& o) {
            return std::to_string(static_cast<long long>(static_cast<const C&>(o).*Member));
        }};
}

// A member holding a colour reference as written (transparent colours).
template <auto Member> constexpr TObjProperty ColorField(const char* key) {
    return IntField<Member>(key, TPropertyKind::Color);
}

// A Boolean member.
template <auto Member> constexpr TObjProperty BoolField(const char* key) {
    using C = typename detail::TMemberOf<decltype(Member)>::Class;
    return {key, -1, TPropertyKind::Boolean,
            [](TQuarvelObj& o, const TKeyValue& v) { static_cast<C&>(o).*Member = v.Bool(); },
            [](const TQuarvelObj& o) {
                return std::string(static_cast<const C&>(o).*Member ? "Yes" : "No");
            }};
}

// A property with its own way of applying and reading: `apply` takes
// (C&, const TKeyValue&), `read` takes const C& and gives the text. Both
// are lambdas that capture nothing.
template <class C, class ApplyFn, class ReadFn>
constexpr TObjProperty SetterProperty(const char* key, TPropertyKind kind, ApplyFn, ReadFn) {
    return {key, -1, kind,
            [](TQuarvelObj& o, const TKeyValue& v) { ApplyFn()(static_cast<C&>(o), v); },
            [](const TQuarvelObj& o) -> std::string { return ReadFn()(static_cast<const C&>(o)); }};
}

// A key the base class takes and this class does not.
constexpr TObjProperty Refused(const char* key) {
    return {key, -1, TPropertyKind::Refused, nullptr, nullptr};
}

} // namespace qv
