// The parts every worksheet of a workbook shares, read once for all of them: the
// shared strings, streamed (a large table of texts never becomes a tree), and the
// number formats of the styles part.

#include "data_io/readers/workbook_shared_parts.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_package.h"
#include "data_io/readers/workbook_grid_detail.h"
#include "data_io/readers/workbook_rules.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varonite {

using detail::general_format;

namespace {

// Shared strings are streamed: a large table of texts never becomes a tree.
class SharedStringsHandler final : public XmlStreamHandler {
public:
    // Streaming events drive a small state machine: the start of a depth 2 si opens an item, text
    // inside its t elements gathers in _item, and the end of that si stores one string. One
    // handler serves one pass over one part, since its counts and strings are never reset.
    SharedStringsHandler(const QString& part, std::int64_t max_strings) : _part(part), _max_strings(max_strings) {}

    std::vector<QString> strings;
    // Indexes of the strings cut at MAX_CELL_TEXT_CHARACTERS, ascending.
    std::vector<std::int64_t> cut;

    void start_element(std::string_view ns, std::string_view local, const char**) override
    {
        // Counted before the namespace test, because end_element lowers it for each element
        // whatever its namespace; counting after the test would unbalance the two.
        ++_depth;
        if (ns != MAIN_NS_UTF8) return;
        if (_depth == 2 && local == "si") {
            _in_item = true;
            _item.clear();
            _item_characters = 0;
            _item_cut = false;
        } else if (_in_item && !_in_phonetic && !_in_t && local == "rPh") {
            // A phonetic reading (as Japanese spreadsheets add) is no part of the text.
            _in_phonetic = true;
            // Remembering the depth ties the flag to this very element: it falls when the element
            // at that depth ends, whatever is nested inside it.
            _phonetic_depth = _depth;
        } else if (_in_item && !_in_phonetic && local == "t") {
            _in_t = true;
            _t_has_child = false;
            _t_depth = _depth;
        } else if (_in_t) {
            // Text up to a child element is kept and text after it is dropped: <t>ab<x/>cd</t>
            // gives "ab".
            _t_has_child = true;
        }
    }
    void end_element(std::string_view ns, std::string_view local) override
    {
        if (_in_t && _depth == _t_depth) _in_t = false;
        if (_in_phonetic && _depth == _phonetic_depth) _in_phonetic = false;
        // _depth still counts the element that is ending, so the si matches at 2 here, just as it
        // did at its start.
        if (_depth == 2 && _in_item && ns == MAIN_NS_UTF8 && local == "si") {
            // Tested before the string is added: exactly _max_strings strings pass, and the next
            // one throws.
            if (static_cast<std::int64_t>(strings.size()) >= _max_strings)
                throw InvalidValueError(too_many_shared_strings_message(_part, _max_strings));
            _bytes += static_cast<std::int64_t>(_item.size());
            // The size before the push is the index the string is about to get.
            if (_item_cut) cut.push_back(static_cast<std::int64_t>(strings.size()));
            // Pushed even when empty, since cells refer to strings by position and a skipped item
            // would shift all later ones. Decoding waits for the whole item, because an escape may
            // arrive split over several callbacks.
            strings.push_back(decode_escaped_characters(QString::fromUtf8(_item.data(), static_cast<qsizetype>(_item.size()))));
            _in_item = false;
        }
        --_depth;
    }
    void character_data(std::string_view data) override
    {
        if (!_in_t || _t_has_child || _item_cut) return;
        // A cell holds at most MAX_CELL_TEXT_CHARACTERS: what a string holds past that
        // is passed over as it streams by, never gathered.
        std::size_t take = 0;
        for (; take < data.size(); ++take) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the
            // two bytes C3 A9 count as one. The loop breaks only at a lead byte, so a cut never
            // splits a character, and a text of exactly the limit is not marked as cut.
            if ((static_cast<unsigned char>(data[take]) & 0xC0) == 0x80) continue;
            if (_item_characters == MAX_CELL_TEXT_CHARACTERS) {
                _item_cut = true;
                break;
            }
            ++_item_characters;
        }
        // Finished strings, the open item and the new bytes are summed before the append, so the
        // buffer never grows past the limit.
        if (_bytes + static_cast<std::int64_t>(_item.size() + take) > MAX_SHARED_STRING_BYTES)
            throw InvalidValueError(too_much_shared_text_message(_part));
        _item.append(data.substr(0, take));
        if (_item_cut) {
            // The rest of the item (its other runs) is passed over unread; its end is
            // the next event.
            skip_to_end_of_depth = 2;
            // The skipped elements report no end, so the state they would have unwound is set by
            // hand. A cut inside sst/si/r/t happens at depth 4; left there, the end of the si
            // would not match depth 2 and the string would be lost.
            _depth = 2;
            _in_t = false;
            _in_phonetic = false;
        }
    }

private:
    QString _part;
    std::int64_t _max_strings;
    // Grows only when an item ends; the open item's bytes are in _item until then.
    std::int64_t _bytes = 0;  // of the strings taken so far
    int _depth = 0;
    bool _in_item = false;
    bool _in_t = false;
    bool _t_has_child = false;
    int _t_depth = 0;
    bool _in_phonetic = false;
    int _phonetic_depth = 0;
    std::string _item;
    std::int64_t _item_characters = 0;
    bool _item_cut = false;
};

}  // namespace

QString too_many_shared_strings_message(const QString& part, std::int64_t max_strings)
{
    return part + QStringLiteral(" holds more than %1 shared strings, more than the workbook may have cells")
                      .arg(grouped_digits(max_strings));
}

QString too_much_shared_text_message(const QString& part)
{
    return part + QStringLiteral(" holds more than %1 bytes of shared text").arg(grouped_digits(MAX_SHARED_STRING_BYTES));
}

std::vector<QString> _fast_shared_strings(ZipPackage& archive, const QString& part, std::int64_t max_strings)
{
    // Emptied first, so that an early return or a refusal leaves no cut indexes of a part read
    // earlier.
    set_shared_strings_cut_here({});
    if (part.isEmpty() || !archive.has_member(part)) return {};
    auto handler = std::make_unique<SharedStringsHandler>(part, max_strings);
    if (!stream_xml_member_passing_over(archive, part, *handler)) {
        // The first pass may have gathered strings before it gave up. A new handler starts the
        // second from nothing, so no string is stored or counted twice.
        handler = std::make_unique<SharedStringsHandler>(part, max_strings);
        stream_xml_member(archive, part, *handler);
    }
    set_shared_strings_cut_here(std::move(handler->cut));
    return std::move(handler->strings);
}

std::vector<QString> _fast_number_formats(ZipPackage& archive, const QString& part)
{
    if (part.isEmpty() || !archive.has_member(part)) return {general_format()};
    const std::unique_ptr<XmlElement> root = parse_xml_part(archive.read(part), part);
    std::unordered_map<std::int64_t, QString> custom;
    for (const XmlElement* fmt : root->nested(MAIN_NS_UTF8, u"numFmts", u"numFmt")) {
        const QString* id = fmt->attribute(u"numFmtId");
        if (id == nullptr) continue;
        // A repeated id keeps its last format code.
        custom[parse_workbook_integer(*id)] = fmt->attribute_or(u"formatCode", general_format());
    }
    const XmlElement* cell_xfs = root->first_child(MAIN_NS_UTF8, u"cellXfs");
    if (cell_xfs == nullptr) return {general_format()};
    std::vector<QString> formats;
    // One entry is pushed for each xf, in file order, because a cell's style index is a position
    // in this list. An unknown id therefore still takes its place, as General.
    for (const XmlElement* xf : cell_xfs->children_named(MAIN_NS_UTF8, u"xf")) {
        const QString* id_text = xf->attribute(u"numFmtId");
        const std::int64_t id = (id_text == nullptr || id_text->isEmpty()) ? 0 : parse_workbook_integer(*id_text);
        // The part's own formats are looked up first and so win over a built-in one with the same
        // id.
        if (auto it = custom.find(id); it != custom.end()) {
            formats.push_back(it->second);
        } else if (auto b = builtin_number_formats().find(static_cast<int>(id));
                   id >= 0 && id <= 1000 && b != builtin_number_formats().end()) {
            formats.push_back(b->second);
        } else {
            formats.push_back(general_format());
        }
    }
    // Callers get at least one format, even from an empty cellXfs.
    if (formats.empty()) formats.push_back(general_format());
    return formats;
}

std::vector<QString> _fast_number_formats(ZipPackage& archive, const QString& part, StyleIndexRule& rule)
{
    const bool present = !part.isEmpty() && archive.has_member(part);
    try {
        std::vector<QString> formats = _fast_number_formats(archive, part);
        // The rule takes the number of formats returned, so the two must come from the same read.
        // Without a styles part it gets an empty name.
        rule = StyleIndexRule(present ? part : QString(), static_cast<std::int64_t>(formats.size()));
        return formats;
    } catch (const VaroniteError& error) {
        // Only a VaroniteError is turned into a rule; other exceptions go on to the caller.
        rule = StyleIndexRule::unreadable(part, error.message());
        return {general_format()};
    }
}


}  // namespace varonite
