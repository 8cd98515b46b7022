#pragma once
// Field tables of the style records.
//
// Every style record (the common DiagramStyle and the style record of each diagram
// family: AfmStyle, PiperStyle, TasStyle, ...) describes its fields once, in one
// table of descriptors: the key, older keys the reader also accepts, the declared
// default, the range a reader clamps into, and how the field is read and set. The
// key-value writer and reader, the design presets and the style clipboard all walk
// that table, so a field is never spelled out five times.
//
// Field values travel as `Record` values in their stored form: a real as a float,
// an integer as an integer, a switch as a boolean, a choice as its member text, an
// offset map as {"label": [x, y]}. A value read from one record and set into another
// is therefore always an independent copy, and two values compare exactly (reals
// without tolerance, a choice member equal to its text).
//
// Registering a family (in the family's .cpp, never in a header):
//
//     // afm_style.h
//     struct AfmStyle {
//         double field_boundary_line_width = 1.5;
//         bool plot_subalkaline_samples_only = false;
//         std::shared_ptr<DiagramStyle> diagram_style;   // shared with the diagram
//         bool operator==(const AfmStyle&) const;        // compares values
//     };
//     const StyleFamily& style_family(const AfmStyle*);   // found by AnyStyle::of through ADL
//
//     // afm_style.cpp
//     #include "core/style_fields_table.h"
//     const StyleFamily& style_family(const AfmStyle*)
//     {
//         static const auto* table = [] {
//             auto* t = new StyleFieldTable<AfmStyle>(QStringLiteral("AfmStyle"));
//             t->number("field_boundary_line_width", &AfmStyle::field_boundary_line_width).clamp(0.1, 20.0);
//             t->boolean("plot_subalkaline_samples_only", &AfmStyle::plot_subalkaline_samples_only);
//             t->shared_record("diagram_style", &AfmStyle::diagram_style);
//             t->finish_with([](AfmStyle& s) { /* construction checks of a changed copy */ });
//             return t;
//         }();
//         return *table;
//     }
//
// A field's getter and setter must round-trip: setting the value a getter gave
// reproduces the field exactly. A part the record holds by pointer (the common
// DiagramStyle a family style shares with its diagram) is declared with
// `shared_record`, so that a deep copy (a clipboard snapshot) copies it while a
// changed copy (a preset or a paste) keeps sharing it.
//
// The table takes each field's declared default from a default-constructed record;
// `.no_default()` marks a field that has none (a required field). Once built, the
// table registers itself (registered_style_families()), and a page hands its style to
// the preset and clipboard code as `AnyStyle::of(style)`. `style_record_to_dict` and
// `style_record_from_dict` give the family its key-value writer and reader.

#include "core/record.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

namespace varonite {

// How a reader turns a stored value into the field's value.
enum class StyleFieldKind {
    Number,     // number conversion (a bad value fails the read), then the range clamp if any
    Integer,    // integer conversion, then the range clamp if any
    Boolean,    // truth value: every value is accepted
    Text,       // text conversion: every value is accepted
    Choice,     // a text equal to a member text gives that member, anything else the default
    OffsetMap,  // label key to [x, y]; entries that are not pairs of numbers are dropped
    Value,      // taken as stored
};

struct StyleFieldRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// The type-independent half of a field descriptor.
struct StyleFieldInfo {
    QString name;                            // the field name, also its key
    QStringList older_keys;                  // read in this order when the key is absent
    StyleFieldKind kind = StyleFieldKind::Value;
    std::optional<Record> default_value;     // none: the field declares no default
    std::optional<StyleFieldRange> range;    // clamped into by the reader
    QStringList choices;                     // member texts of a Choice field
    int read_phase = 0;                      // the reader takes lower phases first
    // Replaces the reading rule of the kind when set (the stored value in, the field value out).
    std::function<Record(const Record&)> reader;
};

// One style record kind, seen without its C++ type. Records are handled through
// opaque pointers that the AnyStyle handle and the typed table keep consistent.
class StyleFamily {
public:
    virtual ~StyleFamily() = default;
    StyleFamily(const StyleFamily&) = delete;
    StyleFamily& operator=(const StyleFamily&) = delete;

    const QString& class_name() const { return _class_name; }
    const std::vector<StyleFieldInfo>& fields() const { return _fields; }
    QStringList field_names() const;
    // Position of a field in declaration order, or -1.
    int index_of(QStringView name) const;
    bool has_field(QStringView name) const { return index_of(name) >= 0; }

    virtual std::type_index type() const = 0;
    virtual Record get(const void* record, int index) const = 0;
    virtual void set(void* record, int index, const Record& value) const = 0;
    // A copy that may still share parts the record holds by pointer (as a changed
    // copy of an immutable record does).
    virtual std::shared_ptr<void> clone(const void* record) const = 0;
    // A copy that shares nothing with the record.
    virtual std::shared_ptr<void> deep_clone(const void* record) const = 0;
    virtual std::shared_ptr<void> make_default() const = 0;
    virtual bool equal(const void* a, const void* b) const = 0;
    // Construction checks run on a copy whose fields were replaced; may throw.
    virtual void finish(void* record) const = 0;

protected:
    explicit StyleFamily(QString class_name) : _class_name(std::move(class_name)) {}
    QString _class_name;
    std::vector<StyleFieldInfo> _fields;
};

// Families whose tables have been built so far, in the order they were built.
std::vector<const StyleFamily*> registered_style_families();
const StyleFamily* find_style_family(QStringView class_name);
void register_style_family(const StyleFamily& family);

// The stored value of one field read by its reading rule. Throws the conversion's
// error for a Number or Integer field holding a bad value, and for an offset map
// stored as something that is no map.
Record read_style_field(const StyleFieldInfo& field, const Record& stored);

// The key-value record of a style: every field under its name, in declaration order.
Record style_record_to_dict(const StyleFamily& family, const void* record);
// Fills `record` (which holds the field defaults) from `data`: each field from its key,
// else from its first older key present, else left at its default. The first value
// that fails ends the read with its error. `data` that is no key-value record fails
// with NotARecordError.
void style_record_from_dict(const StyleFamily& family, void* record, const Record& data);

// The stored form of a diagram family's style: every field of its table but
// "diagram_style" (the diagram owns that one), under its own name.
Record family_style_to_dict(const StyleFamily& family, const void* record);
// Fills `record` (holding its defaults) from `data` field by field: an entry that
// cannot be read, or a number that is not finite, keeps the field's default; a field
// stored under an older key is read when its own key is absent. "diagram_style" is
// never read. `data` that is no key-value record raises NotARecordError.
void family_style_from_dict(const StyleFamily& family, void* record, const Record& data);

// A style record of any registered family, held by shared pointer: the
// diagram-specific style a page hands to the preset and clipboard code. A handle may
// hold no value. Handles of immutable records are never changed in place: changing
// fields gives a new record.
class AnyStyle {
public:
    AnyStyle() = default;

    template <typename T>
    static AnyStyle of(std::shared_ptr<const T> record)
    {
        AnyStyle result;
        if (record) {
            result._family = &style_family(static_cast<const T*>(nullptr));
            result._record = std::move(record);
        }
        return result;
    }
    template <typename T>
    static AnyStyle of(std::shared_ptr<T> record)
    {
        return of(std::shared_ptr<const T>(std::move(record)));
    }
    template <typename T>
    static AnyStyle of(T record)
    {
        return of(std::shared_ptr<const T>(std::make_shared<T>(std::move(record))));
    }
    static AnyStyle from_family(const StyleFamily& family, std::shared_ptr<const void> record);

    bool has_value() const { return _record != nullptr; }
    explicit operator bool() const { return has_value(); }
    const StyleFamily* family() const { return _family; }
    QString class_name() const;

    template <typename T>
    const T* as() const
    {
        if (!_family || _family->type() != std::type_index(typeid(T))) return nullptr;
        return static_cast<const T*>(_record.get());
    }
    template <typename T>
    std::shared_ptr<const T> shared() const
    {
        if (!as<T>()) return nullptr;
        return std::static_pointer_cast<const T>(_record);
    }

    QStringList field_names() const;
    bool has_field(QStringView name) const;
    // The field's value; a null Record when there is no such field.
    Record field(QStringView name) const;
    // A new record of the same kind with the named fields replaced (names the record
    // lacks are ignored), after the family's construction checks.
    AnyStyle with_fields(const std::vector<std::pair<QString, Record>>& changes) const;
    // A private copy that shares nothing with this one.
    AnyStyle deep_copy() const;

    // The same record object (not only an equal one).
    bool same_object(const AnyStyle& other) const { return _record == other._record; }
    bool same_kind(const AnyStyle& other) const { return _family && _family == other._family; }
    // Equal when both hold no value, or both hold equal records of the same kind.
    bool operator==(const AnyStyle& other) const;

    const void* raw() const { return _record.get(); }

private:
    const StyleFamily* _family = nullptr;
    std::shared_ptr<const void> _record;
};

// The generic record reader: each field present in `value` by the kind of its default
// (truth value, integer or number conversion, otherwise as stored); a value that does
// not convert, and a number that is not finite, keeps the default. An infinite value
// for an integer field fails with OverflowError. Anything but a mapping gives every
// default. (The shared "diagram_style" field is never read here.)
AnyStyle _dataclass_from_dict(const StyleFamily& family, const Record& value);

}  // namespace varonite
