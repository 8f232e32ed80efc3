/*
 * Builds each class's property table by resolving key names to codes and merging them over the
 * base table. It also lets commands find, read and set a property by key name through that table.
 */
#include "objects/ObjectProperties.h"

#include "objects/QuarvelObj.h"
#include "store/DefinitionKeys.h"

#include <algorithm>

namespace qv {

TPropertyTable::TPropertyTable(const QMetaObject& objectClass, const TPropertyTable* base,
                               std::initializer_list<std::span<const TObjProperty>> own)
    : Class(&objectClass), BaseTable(base) {
    for (std::span<const TObjProperty> part : own)
        for (const TObjProperty& property : part) {
            TObjProperty resolved = property;
            // A key name that FindKey does not know gets code -1. It stays in Own but never
            // reaches the lookup.
            const TKeyEntry* key = FindKey(property.Key);
            resolved.Code = key ? key->Code : -1;
            OwnProperties.push_back(resolved);
        }
    // What the class takes, by code: the base class's, then its own over them.
    std::array<const TObjProperty*, kKeyCodeLimit> byCode{};
    // Base properties are laid down first, then the class's own in order, so a later own entry for
    // a code wins. A Refused entry clears the slot and so drops the base property.
    if (base)
        for (const TObjProperty* property : base->Taken)
            byCode[property->Code] = property;
    for (const TObjProperty& property : OwnProperties) {
        if (property.Code < 0 || property.Code >= kKeyCodeLimit)
            continue;
        byCode[property.Code] = property.Kind == TPropertyKind::Refused ? nullptr : &property;
    }
    // Taken is filled in code order and Slot stores index+1, so that 0 can mean none: the lowest
    // taken code gets slot 1.
    for (int code = 0; code < kKeyCodeLimit; ++code) {
        if (!byCode[code])
            continue;
        Taken.push_back(byCode[code]);
        Slot[code] = static_cast<uint16_t>(Taken.size());
    }
}

const TObjProperty* FindProperty(const TQuarvelObj& object, std::string_view keyName) {
    const TKeyEntry* key = FindKey(keyName);
    // Scripts may name a key without its "="; no key is this long.
    char withEquals[40];
    // The retry happens only when the plain name is unknown, does not already end in "=", and fits
    // the buffer with room for the "=". For example, "UPIMAGE" is looked up again as "UPIMAGE=".
    if (!key && !keyName.empty() && keyName.back() != '=' && keyName.size() < sizeof withEquals) {
        std::copy(keyName.begin(), keyName.end(), withEquals);
        withEquals[keyName.size()] = '=';
        key = FindKey(std::string_view(withEquals, keyName.size() + 1));
    }
    return key ? object.Properties().Find(key->Code) : nullptr;
}

std::string PropertyText(const TQuarvelObj& object, const TObjProperty& property) {
    return property.Read ? property.Read(object) : std::string();
}

bool SetPropertyText(TQuarvelObj& object, const TObjProperty& property, std::string_view value) {
    // Returns false when the code has no key entry or the property has no Apply, as with a
    // refusal.
    const TKeyEntry* key = FindCode(property.Code);
    if (!key || !property.Apply)
        return false;
    TKeyValue kv;
    kv.Code = property.Code;
    kv.Kind = key->Kind;
    kv.Text = std::string(value);
    // A malformed number reads as 0, as in the definition; number and colour
    // properties refuse it.
    if (key->Kind == kKeyInteger && !ParseDefinitionInt(value, kv.Int)) {
        // The key's kind decides how the text is parsed, and the property's kind decides whether a
        // bad number is refused. A text property on an integer key therefore takes it as 0.
        if (property.Kind == TPropertyKind::Integer || property.Kind == TPropertyKind::Color)
            return false;
        kv.Int = 0;
    }
    if (key->Kind == kKeyBoolean)
        kv.Int = ParseDefinitionBool(value) ? 1 : 0;
    property.Apply(object, kv);
    return true;
}

std::string ColorRefText(const QColor& colour) {
    // Red goes in the low byte and blue in bits 16 to 23, so pure red gives 255 and pure blue
    // gives 16711680.
    return std::to_string(colour.red() | colour.green() << 8 | colour.blue() << 16);
}

} // namespace qv
