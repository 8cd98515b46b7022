#pragma once

#include "core/sample.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace varonite {

// Samples of one table hold the same shared key texts in the same order. Walking many
// samples' chemistry keys, a sample whose keys are the previous sample's (the same
// texts, by address) can add nothing new to a union of the keys.
class ChemistryKeyRun {
public:
    // True when `sample` has the previous sample's keys; otherwise its keys start the run.
    bool repeats(const Sample& sample);

private:
    std::vector<const QString*> _keys;
};

// The texts met so far, known by the address and length of their characters: walking
// many samples' keys, a key text met before at any sample (shared by every sample that
// holds the name) is found without hashing or comparing its characters, where samples
// that each leave out other names defeat ChemistryKeyRun. A text it does not know may
// still equal one it does: what it calls new needs the caller's own check by content.
// Texts that are not shared would each take an entry: past a few thousand it takes no
// more.
class KeyTextSet {
public:
    // False when `text` (these very characters) was met before; true otherwise, and it
    // is met from now on while there is room.
    bool insert(const QString& text);

private:
    struct Entry {
        const QChar* characters = nullptr;
        qsizetype size = 0;
        bool operator==(const Entry&) const = default;
    };
    std::size_t slot_of(const Entry& entry) const;
    bool contains(const Entry& entry) const;
    bool place(const Entry& entry);
    void grow();

    std::vector<Entry> _slots;
    std::size_t _used = 0;
};

}  // namespace varonite
