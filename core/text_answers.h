#pragma once
// The answers a pure reading of a short text gave, kept per thread: a table's readings
// ask the same few dozen headers again and again (the header line searched for, the
// table turned or not, the columns recognised, the builder's units), and a reading of a
// header that runs the unit patterns costs tens of thousands of instructions each time.
// Only short texts are kept, and the answers are forgotten whole once they number a few
// thousand, so a table of a million headers keeps no more than that.

#include <QHash>
#include <QString>

#include <utility>

namespace varonite {

template <typename Answer>
class TextAnswers {
public:
    // The answer `read(text)` gives, read once per text while it is kept.
    template <typename Read>
    Answer operator()(const QString& text, Read&& read)
    {
        if (text.size() > kLongestKept) return read(text);
        if (const auto it = _answers.constFind(text); it != _answers.constEnd()) return *it;
        Answer answer = read(text);
        if (_answers.size() >= kMostKept) _answers.clear();
        _answers.insert(text, answer);
        return answer;
    }

private:
    static constexpr qsizetype kLongestKept = 64;
    static constexpr qsizetype kMostKept = 4096;
    QHash<QString, Answer> _answers;
};

}  // namespace varonite
