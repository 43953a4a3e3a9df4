#include "bolt/scene/nodes/NodeNameSearch.h"

#include <algorithm>
#include <bitset>
#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/StopRequest.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

namespace node_tree_detail {
// Insertions made while a lookup runs are stamped (NodeTree.cpp): how many lookups run, and the
// last stamp given.
extern unsigned int lookupsRunning;
extern std::uint64_t lastInsertionStamp;
}  // namespace node_tree_detail

namespace node_name_detail {

// Names are matched through this iterator rather than the string's own: the matcher over it is
// shaped below, so that its bound on the work of one match is what the lookup has left of its
// budget, and the work it did is read back.
class NameIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    NameIterator() = default;
    explicit NameIterator(const char* at) : _at(at) {}
    reference operator*() const { return *_at; }
    NameIterator& operator++() {
        ++_at;
        return *this;
    }
    NameIterator operator++(int) { return NameIterator(_at++); }
    NameIterator& operator--() {
        --_at;
        return *this;
    }
    NameIterator operator--(int) { return NameIterator(_at--); }
    bool operator==(const NameIterator& other) const { return _at == other._at; }
    bool operator!=(const NameIterator& other) const { return _at != other._at; }

private:
    const char* _at = nullptr;
};

// The steps one match may take and, once it ends (or gives up), the steps it took. Set just before
// a match and read just after it; a match calls nothing out, so lookups nested in a callback never
// see each other's figures.
struct MatchMeter {
    std::ptrdiff_t allowance = 0;
    std::ptrdiff_t used = 0;
};
thread_local MatchMeter matchMeter;

using NameMatchResults = boost::match_results<NameIterator>;

}  // namespace node_name_detail
}  // namespace bolt

// The expression engine counts the states it visits and gives up past a bound it fixes per match;
// it does not tell how many it visited. A lookup shares one budget among all its matches, so for
// names (and only for this iterator) the bound is what the lookup has left, and the count is read
// back when the match ends, however it ends.
namespace boost {
namespace BOOST_REGEX_DETAIL_NS {

using NameMatcher =
    perl_matcher<bolt::node_name_detail::NameIterator,
                 bolt::node_name_detail::NameMatchResults::allocator_type, regex::traits_type>;

template <>
inline void NameMatcher::estimate_max_state_count(void*) {
    max_state_count = bolt::node_name_detail::matchMeter.allowance;
}

template <>
inline bool NameMatcher::match() {
    struct ReadBack {
        const std::ptrdiff_t& states;
        ~ReadBack() { bolt::node_name_detail::matchMeter.used = states; }
    } readBack{state_count};
    return match_imp();
}

}  // namespace BOOST_REGEX_DETAIL_NS
}  // namespace boost

namespace bolt {
namespace node_name_detail {

namespace {

// ---- the expression grammar ----

// A set of byte values: every class of an expression is turned into one, so that what a class
// means does not depend on the process's locale or on the expression engine's own class syntax.
using ByteSet = std::bitset<256>;

ByteSet byteRange(int first, int last) {
    ByteSet set;
    for (int value = first; value <= last; ++value) set.set(static_cast<std::size_t>(value));
    return set;
}

ByteSet digitBytes() {
    return byteRange('0', '9');
}
ByteSet wordBytes() {
    return byteRange('0', '9') | byteRange('A', 'Z') | byteRange('a', 'z') | byteRange('_', '_');
}
ByteSet spaceBytes() {
    return byteRange('\t', '\r') | byteRange(' ', ' ');
}

// The class names of "[[:name:]]", over ASCII.
bool namedClass(std::string name, ByteSet* set) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const ByteSet letters = byteRange('A', 'Z') | byteRange('a', 'z');
    if (name == "alnum") {
        *set = letters | digitBytes();
    } else if (name == "alpha") {
        *set = letters;
    } else if (name == "blank") {
        *set = byteRange(' ', ' ') | byteRange('\t', '\t');
    } else if (name == "cntrl") {
        *set = byteRange(0, 0x1f) | byteRange(0x7f, 0x7f);
    } else if (name == "digit" || name == "d") {
        *set = digitBytes();
    } else if (name == "graph") {
        *set = byteRange(0x21, 0x7e);
    } else if (name == "lower") {
        *set = byteRange('a', 'z');
    } else if (name == "print") {
        *set = byteRange(0x20, 0x7e);
    } else if (name == "punct") {
        *set = byteRange(0x21, 0x2f) | byteRange(0x3a, 0x40) | byteRange(0x5b, 0x60) | byteRange(0x7b, 0x7e);
    } else if (name == "space" || name == "s") {
        *set = spaceBytes();
    } else if (name == "upper") {
        *set = byteRange('A', 'Z');
    } else if (name == "xdigit") {
        *set = digitBytes() | byteRange('A', 'F') | byteRange('a', 'f');
    } else if (name == "w") {
        *set = wordBytes();
    } else {
        return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the UTF-8 sequence that starts at `at`, or 1 when it is not one.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
    }
    if (length == 1 || at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 1;
    }
    return length;
}

// Reads a level in the script grammar of name patterns (ECMAScript's, with the "[[:name:]]"
// classes) and writes the same expression in the expression engine's syntax, refusing everything
// the grammar does not have: the engine would take Perl's forms ("(?i)", "a++", "(?<=") and give
// some others a meaning of its own. What the engine does differently is written out: "." and the
// classes become explicit byte sets, "^" and "$" the name's two ends, and a backreference to a
// group that has not taken part matches the empty string, as the script grammar says. Names are
// UTF-8 and matched byte by byte; a character above ASCII written in a level (as itself or as
// "\xHH" or "\uHHHH") is its bytes, taken as one atom.
class PatternTranslator {
public:
    explicit PatternTranslator(const std::string& text) : _text(text) {}

    bool translate(std::string* expression, bool* hasBackreference) {
        if (!disjunction() || _at != _text.size()) return false;
        // A reference to a group that does not exist anywhere in the level is an error.
        if (_highestReference > _groups) return false;
        *expression = std::move(_out);
        *hasBackreference = _hasBackreference;
        return true;
    }

private:
    bool atEnd() const { return _at >= _text.size(); }
    bool peek(char c) const { return !atEnd() && _text[_at] == c; }
    bool peekAt(std::size_t offset, char c) const {
        return _at + offset < _text.size() && _text[_at + offset] == c;
    }

    bool disjunction() {
        if (!alternative()) return false;
        while (peek('|')) {
            ++_at;
            _out += '|';
            if (!alternative()) return false;
        }
        return true;
    }

    bool alternative() {
        while (!atEnd() && !peek('|') && !peek(')')) {
            if (!term()) return false;
        }
        return true;
    }

    bool term() {
        // Assertions take no quantifier: the next term then starts with one and is refused.
        if (peek('^')) {
            ++_at;
            _out += "\\A";
            return true;
        }
        if (peek('$')) {
            ++_at;
            _out += "\\z";
            return true;
        }
        if (peek('\\') && (peekAt(1, 'b') || peekAt(1, 'B'))) {
            // The engine's own "\B" does not hold at either end of an empty name, nor between the
            // start and a character that is not a word character; the negation of its "\b" does.
            _out += peekAt(1, 'b') ? "\\b" : "(?!\\b)";
            _at += 2;
            return true;
        }
        return atom() && quantifier();
    }

    bool atom() {
        const char c = _text[_at];
        switch (c) {
            case '.': {
                ++_at;
                ByteSet set;
                set.set();
                set.reset('\n');
                set.reset('\r');
                emitSet(set);
                return true;
            }
            case '[':
                return characterClass();
            case '(':
                return group();
            case '\\':
                return atomEscape();
            case '*':
            case '+':
            case '?':
            case '{':
            case '}':
            case ']':
            case '|':
            case ')':
                return false;
            default:
                break;
        }
        const std::size_t length = utf8Length(_text, _at);
        if (length == 1) {
            emitByte(static_cast<unsigned char>(c));
        } else {
            _out += "(?:";
            for (std::size_t i = 0; i < length; ++i) emitByte(static_cast<unsigned char>(_text[_at + i]));
            _out += ')';
        }
        _at += length;
        return true;
    }

    bool group() {
        ++_at;
        int capture = 0;
        bool lookahead = false;
        bool negative = false;
        if (peek('?')) {
            if (peekAt(1, ':')) {
                _out += "(?:";
            } else if (peekAt(1, '=') || peekAt(1, '!')) {
                // Kept in a group of its own so that a quantifier after it (the grammar allows one)
                // applies to the assertion as a whole.
                lookahead = true;
                negative = peekAt(1, '!');
                _out += negative ? "(?:(?!" : "(?:(?=";
            } else {
                return false;  // "(?i)", "(?<=", "(?<name>", "(?P", "(?R)", "(?1)", "(?#"...
            }
            _at += 2;
        } else {
            capture = ++_groups;
            _open.push_back(capture);
            _out += '(';
        }
        const std::size_t bodyStart = _out.size();
        if (!disjunction() || !peek(')')) return false;
        ++_at;
        if (lookahead && _out.size() == bodyStart) {
            // The engine refuses an empty assertion: the same meaning, written another way.
            _out.resize(bodyStart - (sizeof("(?:(?=") - 1));
            if (negative) {
                emitSet(ByteSet());
            } else {
                _out += "(?:)";
            }
            return true;
        }
        _out += lookahead ? "))" : ")";
        if (capture) _open.pop_back();
        return true;
    }

    bool quantifier() {
        if (atEnd()) return true;
        const char c = _text[_at];
        if (c == '*' || c == '+' || c == '?') {
            ++_at;
            _out += c;
        } else if (c == '{') {
            std::size_t at = _at + 1;
            std::uint64_t least = 0;
            std::uint64_t most = 0;
            bool bounded = true;
            if (!number(&at, &least)) return false;
            if (at < _text.size() && _text[at] == ',') {
                ++at;
                bounded = at < _text.size() && _text[at] != '}';
                if (bounded && !number(&at, &most)) return false;
            } else {
                most = least;
            }
            if (at >= _text.size() || _text[at] != '}') return false;
            if (bounded && most < least) return false;
            _at = at + 1;
            _out += '{' + std::to_string(least);
            if (most != least || !bounded) _out += ',';
            if (bounded && most != least) _out += std::to_string(most);
            _out += '}';
        } else {
            return true;
        }
        if (peek('?')) {
            ++_at;
            _out += '?';
        }
        return true;
    }

    // A repeat count: digits, refused past what the expression engine takes.
    bool number(std::size_t* at, std::uint64_t* value) {
        const std::size_t start = *at;
        *value = 0;
        while (*at < _text.size() && _text[*at] >= '0' && _text[*at] <= '9') {
            *value = *value * 10 + static_cast<std::uint64_t>(_text[*at] - '0');
            if (*value > kMaxRepeat) return false;
            ++*at;
        }
        return *at > start;
    }

    bool atomEscape() {
        ++_at;
        if (atEnd()) return false;
        const char c = _text[_at];
        if (c >= '1' && c <= '9') {
            int group = 0;
            while (!atEnd() && _text[_at] >= '0' && _text[_at] <= '9') {
                group = group * 10 + (_text[_at] - '0');
                if (group > kMaxGroupNumber) return false;
                ++_at;
            }
            _highestReference = std::max(_highestReference, group);
            const bool closed =
                group <= _groups && std::find(_open.begin(), _open.end(), group) == _open.end();
            if (closed) {
                // Only a group that has taken part constrains the name; one that has not (or, in the
                // grammar, one that is still open or comes later) matches the empty string.
                const std::string number = std::to_string(group);
                _out += "(?(" + number + ")\\g{" + number + "})";
                _hasBackreference = true;
            } else {
                _out += "(?:)";
            }
            return true;
        }
        ByteSet set;
        int single = -1;
        if (!escapedAtom(c, false, &set, &single)) return false;
        if (single >= 0) return true;  // emitted as bytes by escapedAtom
        emitSet(set);
        return true;
    }

    // The escape after "\" (at _at, which this consumes) inside or outside a class: a class escape
    // gives a set; anything else is one character, emitted here outside a class and given in
    // *single inside one.
    bool escapedAtom(char c, bool inClass, ByteSet* set, int* single) {
        ++_at;
        switch (c) {
            case 'd':
                *set = digitBytes();
                return true;
            case 'D':
                *set = ~digitBytes();
                return true;
            case 's':
                *set = spaceBytes();
                return true;
            case 'S':
                *set = ~spaceBytes();
                return true;
            case 'w':
                *set = wordBytes();
                return true;
            case 'W':
                *set = ~wordBytes();
                return true;
            case 'f':
                return character('\f', inClass, single);
            case 'n':
                return character('\n', inClass, single);
            case 'r':
                return character('\r', inClass, single);
            case 't':
                return character('\t', inClass, single);
            case 'v':
                return character('\v', inClass, single);
            case 'b':
                return inClass && character('\b', inClass, single);  // outside a class: an assertion
            case '0':
                if (!atEnd() && _text[_at] >= '0' && _text[_at] <= '9') return false;
                return character(0, inClass, single);
            case 'c': {
                if (atEnd()) return false;
                const auto letter = static_cast<unsigned char>(_text[_at]);
                if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) return false;
                ++_at;
                return character(letter % 32, inClass, single);
            }
            case 'x':
            case 'u': {
                const std::size_t digits = c == 'x' ? 2 : 4;
                if (_at + digits > _text.size()) return false;
                std::uint32_t value = 0;
                for (std::size_t i = 0; i < digits; ++i) {
                    const int digit = hexValue(_text[_at + i]);
                    if (digit < 0) return false;
                    value = value * 16 + static_cast<std::uint32_t>(digit);
                }
                _at += digits;
                // Half of a UTF-16 pair stands for no character of a UTF-8 name.
                if (value >= 0xd800 && value <= 0xdfff) return false;
                return character(value, inClass, single);
            }
            default:
                break;
        }
        const auto plain = static_cast<unsigned char>(c);
        // Any other letter or digit (Perl's "\A", "\Q", "\k", "\p", "\1" in a class...) and
        // anything beyond ASCII are not escapes of the grammar.
        if (plain >= 0x80 || isAsciiLetterOrDigit(plain) || plain == '_') return false;
        return character(plain, inClass, single);
    }

    // One character: its byte, or outside a class its UTF-8 bytes as one atom. A class is a set of
    // bytes and cannot hold a character of several.
    bool character(std::uint32_t value, bool inClass, int* single) {
        if (inClass) {
            if (value >= 0x80) return false;
            *single = static_cast<int>(value);
            return true;
        }
        *single = static_cast<int>(value);
        if (value < 0x80) {
            emitByte(static_cast<unsigned char>(value));
            return true;
        }
        unsigned char bytes[4];
        std::size_t count = 0;
        if (value < 0x800) {
            bytes[count++] = static_cast<unsigned char>(0xc0 | (value >> 6));
        } else {
            bytes[count++] = static_cast<unsigned char>(0xe0 | (value >> 12));
            bytes[count++] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3f));
        }
        bytes[count++] = static_cast<unsigned char>(0x80 | (value & 0x3f));
        _out += "(?:";
        for (std::size_t i = 0; i < count; ++i) emitByte(bytes[i]);
        _out += ')';
        return true;
    }

    bool characterClass() {
        ++_at;
        const bool negated = peek('^');
        if (negated) ++_at;
        ByteSet set;
        for (;;) {
            if (atEnd()) return false;
            if (peek(']')) {
                ++_at;
                break;
            }
            ByteSet first;
            int low = -1;
            if (!classAtom(&first, &low)) return false;
            if (peek('-') && _at + 1 < _text.size() && _text[_at + 1] != ']') {
                ++_at;
                ByteSet second;
                int high = -1;
                if (!classAtom(&second, &high)) return false;
                // A range runs between two characters, in order.
                if (low < 0 || high < 0 || low > high) return false;
                set |= byteRange(low, high);
            } else if (low >= 0) {
                set.set(static_cast<std::size_t>(low));
            } else {
                set |= first;
            }
        }
        emitSet(negated ? ~set : set);
        return true;
    }

    bool classAtom(ByteSet* set, int* single) {
        const char c = _text[_at];
        if (c == '\\') {
            ++_at;
            if (atEnd()) return false;
            return escapedAtom(_text[_at], true, set, single);
        }
        if (c == '[') {
            const std::size_t length = bracketFormLength();
            if (length > 0) {
                const char kind = _text[_at + 1];
                const std::string name = _text.substr(_at + 2, length - 4);
                _at += length;
                if (kind == ':') return namedClass(name, set);
                // A collating element or an equivalence class: of a single ASCII character.
                *single = static_cast<unsigned char>(name[0]);
                return true;
            }
        }
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        ++_at;
        *single = static_cast<unsigned char>(c);
        return true;
    }

    // The length of the bracket form at _at, "[:name:]" (letters) or "[.x.]" / "[=x=]" (one ASCII
    // character), or 0 where there is none: the "[" is then itself, as in "[[.]" or "[a[:b]".
    std::size_t bracketFormLength() const {
        if (!(peekAt(1, ':') || peekAt(1, '.') || peekAt(1, '='))) return 0;
        const char kind = _text[_at + 1];
        if (kind != ':') {
            const bool single = _at + 2 < _text.size() && static_cast<unsigned char>(_text[_at + 2]) < 0x80;
            return single && peekAt(3, kind) && peekAt(4, ']') ? 5 : 0;
        }
        std::size_t end = _at + 2;
        while (end < _text.size() &&
               ((_text[end] >= 'a' && _text[end] <= 'z') || (_text[end] >= 'A' && _text[end] <= 'Z')))
            ++end;
        return end > _at + 2 && end + 1 < _text.size() && _text[end] == ':' && _text[end + 1] == ']'
                   ? end + 2 - _at
                   : 0;
    }

    void emitByte(unsigned char byte) {
        if (isAsciiLetterOrDigit(byte)) {
            _out += static_cast<char>(byte);
            return;
        }
        static const char kDigits[] = "0123456789ABCDEF";
        _out += "\\x";
        _out += kDigits[byte >> 4];
        _out += kDigits[byte & 0xf];
    }

    void emitSet(const ByteSet& set) {
        if (set.none()) {
            _out += "[^\\x00-\\xFF]";  // matches nothing
            return;
        }
        _out += '[';
        for (int value = 0; value < 256;) {
            if (!set.test(static_cast<std::size_t>(value))) {
                ++value;
                continue;
            }
            int last = value;
            while (last + 1 < 256 && set.test(static_cast<std::size_t>(last + 1))) ++last;
            emitClassByte(static_cast<unsigned char>(value));
            if (last > value) {
                _out += '-';
                emitClassByte(static_cast<unsigned char>(last));
            }
            value = last + 1;
        }
        _out += ']';
    }

    void emitClassByte(unsigned char byte) {
        static const char kDigits[] = "0123456789ABCDEF";
        _out += "\\x";
        _out += kDigits[byte >> 4];
        _out += kDigits[byte & 0xf];
    }

    static constexpr std::uint64_t kMaxRepeat = 1000000000;
    static constexpr int kMaxGroupNumber = 100000;

    const std::string& _text;
    std::size_t _at = 0;
    std::string _out;
    int _groups = 0;
    std::vector<int> _open;  // capturing groups whose ")" has not been read yet
    int _highestReference = 0;
    bool _hasBackreference = false;
};

// ---- one level ----

// One level of a name pattern: an expression that must match a child's whole name. A level is at
// most kMaxPatternLength characters and an expression is not run over names longer than
// kMaxMatchedNameLength. A level without any of the grammar's special characters is compared as
// plain text, at no cost in steps.
class NamePattern {
public:
    static constexpr std::size_t kMaxPatternLength = 256;
    static constexpr std::size_t kMaxMatchedNameLength = 1024;
    // A backreference compares up to the whole name in one step of the expression engine: such a
    // step is charged one more step for every this many characters of the name.
    static constexpr std::size_t kCharactersPerStep = 64;
    // What matching one name may spend before it draws on the lookup's budget: this many steps per
    // byte of the name, and kFreeStepsPerName more. An expression that reads a name a few times
    // over at most, as ordinary ones do (".*", "\\w+", "[a-z_]+\\d+", "enemy_\\d+", ".*_button_\\d+",
    // alternatives of words), takes a few steps per byte and stays well within it, so a lookup of
    // such an expression is never cut however many names it reads: its cost grows with the names,
    // as the walk's own does. Only backtracking (steps that grow faster than the name) is bounded,
    // and that adds up over the whole lookup.
    static constexpr std::size_t kFreeStepsPerByte = 16;
    static constexpr std::size_t kFreeStepsPerName = 64;

    enum class Match { No, Yes, TooCostly };

    explicit NamePattern(const std::string& text) : _text(text) {
        if (text.size() > kMaxPatternLength) {
            BOLT_LOG_WARN(
                "Node::enumerateChildren: a name pattern level of %zu characters is longer than %zu; nothing "
                "matches it",
                text.size(), kMaxPatternLength);
            return;
        }
        if (text.find_first_of("\\^$.|?*+()[]{}") == std::string::npos) {
            _isLiteral = true;
            _valid = true;
            return;
        }
        std::string expression;
        if (PatternTranslator(text).translate(&expression, &_hasBackreference)) {
            try {
                _expression.assign(expression, boost::regex::perl);
                _valid = true;
            } catch (const std::exception&) {
                // A form the grammar has but the engine cannot take (a repeat count too large).
            }
        }
        if (!_valid) BOLT_LOG_WARN("Node::enumerateChildren: invalid name pattern \"%s\"", text.c_str());
    }

    // Whether the whole name matches, drawing what it spends beyond its allowance from *steps.
    Match match(const std::string& name, std::size_t* steps) const {
        if (!_valid) return Match::No;
        if (_isLiteral) return name == _text ? Match::Yes : Match::No;
        if (name.size() > kMaxMatchedNameLength) return Match::No;
        const std::size_t weight = _hasBackreference ? 1 + name.size() / kCharactersPerStep : 1;
        const std::size_t free = kFreeStepsPerName + kFreeStepsPerByte * name.size();
        matchMeter.allowance = static_cast<std::ptrdiff_t>((free + *steps) / weight);
        matchMeter.used = 0;
        Match answer = Match::No;
        try {
            const char* begin = name.data();
            // Without match_any: with it the engine takes the first way it finds through a
            // lookahead, whose groups a later backreference then sees short, and makes every repeat
            // lazy, which costs an ordinary ".*" a step or two per byte.
            answer = boost::regex_match(NameIterator(begin), NameIterator(begin + name.size()), _results,
                                        _expression, boost::match_default)
                         ? Match::Yes
                         : Match::No;
        } catch (const std::exception&) {
            // Past the allowance, or past the engine's bound on its backtracking memory.
            answer = Match::TooCostly;
        }
        const std::size_t cost =
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(matchMeter.used, 1)) * weight;
        if (cost > free) *steps -= std::min(*steps, cost - free);
        return answer;
    }
    bool valid() const { return _valid; }
    bool literal() const { return _isLiteral; }
    const std::string& text() const { return _text; }

private:
    boost::regex _expression;
    // Kept from one match to the next, so that a lookup over many names does not allocate for each.
    mutable NameMatchResults _results;
    std::string _text;
    bool _isLiteral = false;
    bool _valid = false;
    bool _hasBackreference = false;
};

// ---- the walk ----

// One lookup by pattern. Each level is compiled once, when the walk first reaches it, however many
// nodes it is matched against. Every match draws on the lookup's one budget of steps for what it
// costs beyond its allowance; when the budget runs out the lookup warns once and ends: an
// expression that needs that much on these names would most likely need it on the next ones too.
//
// The walk reads each node's children in place, by index, and offers or goes into only the nodes
// that were in the tree when the lookup began: what the callback inserts, anywhere, is stamped and
// not walked, and a node it moves counts as inserted. Nothing is listed or copied up front, so a
// lookup that stops at its first match pays only for the nodes before it.
//
// Only the callback can change the tree. Before each call every node the walk is in is pinned: held,
// with the child it is at and the one after it, so that the callback may free nothing the walk
// uses, and so that afterwards the walk finds its place again in a list the callback changed (a
// child it takes away is skipped, none that stays is). A walk reads no more of a node's children
// than the node had when the walk reached it, so even a callback that keeps reordering a list
// cannot keep the lookup going. The walk keeps its own stacks, so a deep tree does not run out the
// thread's.
class NameSearch {
public:
    NameSearch(const std::string& pattern, const std::function<bool(Node*)>& callback, std::size_t budget,
               LookupReport* report)
        : _pattern(pattern),
          _callback(callback),
          _stepsLeft(budget),
          _budget(budget),
          _report(report),
          _horizon(node_tree_detail::lastInsertionStamp) {
        ++node_tree_detail::lookupsRunning;
        _frames.reserve(8);  // most lookups go no deeper: one allocation
    }
    ~NameSearch() { --node_tree_detail::lookupsRunning; }
    NameSearch(const NameSearch&) = delete;
    NameSearch& operator=(const NameSearch&) = delete;

    void searchLevels(const Node* from) {
        const RefPtr<Node> hold = held(from);
        searchLevelsBelow(from);
        _report->steps = _budget - _stepsLeft;
    }

    // Every node below `from` is searched as `from` is by searchLevels, in the order of a depth-first
    // walk: a node's own search before the searches of its children.
    void searchRecursively(const Node* from) {
        const RefPtr<Node> hold = held(from);
        std::vector<Frame>& stack = _frames;
        stack.push_back(Frame(from, 0));
        searchLevelsBelow(from);
        while (!stack.empty() && goingOn()) {
            Frame& top = resumed(stack);
            Node* child = nextChild(top);
            if (!child) {
                stack.pop_back();
                continue;
            }
            if (child->getChildrenConst().empty()) continue;  // nothing below it to search
            stack.push_back(Frame(child, 0));
            searchLevelsBelow(child);
        }
        stack.clear();
        _report->steps = _budget - _stepsLeft;
    }

private:
    // The pin stamp of a frame that is not pinned: no stamp is ever given that high.
    static constexpr std::uint64_t kUnpinned = ~std::uint64_t(0);
    // A node whose children the walk reads, and where it is in them.
    struct Frame {
        Frame(const Node* at, std::size_t levelIndex)
            : node(at),
              children(&at->getChildrenConst()),
              next(0),
              left(children->size()),
              level(levelIndex) {}
        const Node* node;
        // The node's list, read again whenever the callback has run (a scroll view's is its
        // container's, which the callback may replace).
        const std::vector<Node*>* children;
        std::size_t next;   // the index of the next child to read
        std::size_t left;   // how many more children it may read: as many as the list held at first
        std::size_t level;  // the level its children are matched against
        // While the frame is pinned (see pin): the last stamp given when it was, the child last
        // read and the one after it.
        std::uint64_t pinnedAt = kUnpinned;
        RefPtr<Node> current;
        RefPtr<Node> following;
    };
    struct Level {
        std::unique_ptr<NamePattern> pattern;
        bool last;
    };

    // A node that is being destroyed (a lookup started from its own clean-up) is not held: letting
    // it go would destroy it a second time.
    static RefPtr<Node> held(const Node* node) {
        return node->getReferenceCount() > 0 ? const_cast<Node*>(node) : nullptr;
    }

    // Whether the walk should go on: not once the callback asked to stop, the budget ran out, or
    // the run is ending. The last is looked at every kNamesPerStopCheck names and before every
    // callback: between two looks the walk matches a few dozen names at most.
    bool goingOn() {
        if (_ended) return false;
        if (_namesSinceStopCheck < kNamesPerStopCheck) return true;
        _namesSinceStopCheck = 0;
        if (StopRequest::raised()) {
            _report->stopRequested = true;
            _ended = true;
        }
        return !_ended;
    }
    bool goingOnBeforeCallback() {
        _namesSinceStopCheck = kNamesPerStopCheck;
        return goingOn();
    }

    // The next child of the frame's node that was in the tree when the lookup began, or null.
    Node* nextChild(Frame& frame) {
        const std::vector<Node*>& children = *frame.children;
        while (frame.next < children.size() && frame.left > 0) {
            Node* child = children[frame.next++];
            if (!child || (_inserted && child->getInsertionStamp() > _horizon)) continue;
            --frame.left;
            ++_namesSinceStopCheck;
            return child;
        }
        return nullptr;
    }

    // The next child of the frame's node that was in the tree when the lookup began and whose name
    // the pattern matches, or null (also when the walk is to end). The loop a lookup spends most of
    // its time in: it works on copies of the frame's place, and compares plain text in line.
    Node* nextMatch(Frame& frame, const NamePattern& pattern) {
        const std::vector<Node*>& children = *frame.children;
        const std::size_t size = children.size();
        const bool literal = pattern.literal();
        const std::string& text = pattern.text();
        const bool inserted = _inserted;
        std::size_t next = frame.next;
        std::size_t left = frame.left;
        std::size_t sinceStopCheck = _namesSinceStopCheck;
        Node* found = nullptr;
        while (next < size && left > 0) {
            Node* child = children[next++];
            if (!child || (inserted && child->getInsertionStamp() > _horizon)) continue;
            --left;
            const std::string& name = child->getNameRef();
            if (literal) {
                if (name.size() == text.size() && name.compare(text) == 0) {
                    found = child;
                    break;
                }
            } else if (matches(pattern, name)) {
                found = child;
                break;
            } else if (_ended) {
                break;
            }
            if (++sinceStopCheck >= kNamesPerStopCheck) {
                sinceStopCheck = 0;
                if (StopRequest::raised()) {
                    _report->stopRequested = true;
                    _ended = true;
                    break;
                }
            }
        }
        frame.next = next;
        frame.left = left;
        _namesSinceStopCheck = sinceStopCheck;
        return found;
    }

    // Pins every frame not pinned yet: each holds the child it read last, which is its own node
    // for the frame above, and the child after it. Only the top frame is ever unpinned, so those
    // not pinned yet are the ones above the highest pinned frame; nothing has called out since
    // they last read their lists, so what they find there is their place.
    static void pin(std::vector<Frame>& frames) {
        for (auto frame = frames.rbegin(); frame != frames.rend() && frame->pinnedAt == kUnpinned; ++frame) {
            const std::vector<Node*>& children = *frame->children;
            frame->pinnedAt = node_tree_detail::lastInsertionStamp;
            frame->current = frame->next > 0 ? children[frame->next - 1] : nullptr;
            frame->following = frame->next < children.size() ? children[frame->next] : nullptr;
        }
    }

    // The top frame, unpinned.
    static Frame& resumed(std::vector<Frame>& frames) {
        Frame& frame = frames.back();
        if (frame.pinnedAt != kUnpinned) findPlaceAgain(frame);
        return frame;
    }

    // The callback has run since the pinned frame last read its list: it takes up its place again.
    // Most callbacks leave it where it was: the child it was at is still there and nothing was
    // inserted, or it has read nothing yet and so is at the start of its list, whatever the
    // callback did to it.
    static void findPlaceAgain(Frame& frame) {
        const std::uint64_t pinnedAt = frame.pinnedAt;
        frame.pinnedAt = kUnpinned;
        frame.children = &frame.node->getChildrenConst();
        const std::vector<Node*>& children = *frame.children;
        const std::size_t was = frame.next - 1;
        if (!(frame.next == 0 || (node_tree_detail::lastInsertionStamp == pinnedAt && frame.current &&
                                  was < children.size() && children[was] == frame.current.get())))
            findPlaceInChangedList(frame, pinnedAt);
        frame.current.reset();
        frame.following.reset();
    }

    // The frame's place in a list the callback changed: by the child it was at, or the one after it
    // when the callback took that child away, or where that child was when it took both. A child
    // the callback moved (took away and inserted again, at the end of this list or anywhere else)
    // marks no place: where it is now says nothing of where the walk was, so it counts as taken
    // away.
    static void findPlaceInChangedList(Frame& frame, std::uint64_t pinnedAt) {
        const std::vector<Node*>& children = *frame.children;
        const Node* current = unmoved(frame.current.get(), pinnedAt);
        const std::size_t was = frame.current ? frame.next - 1 : frame.next;
        if (current && was < children.size() && children[was] == current) return;
        const Node* following = unmoved(frame.following.get(), pinnedAt);
        std::size_t at = indexOf(children, following, was);
        if (at < children.size()) {
            frame.next = at;
        } else if ((at = indexOf(children, current, was)) < children.size()) {
            frame.next = at + 1;
        } else {
            frame.next = std::min(was, children.size());
        }
    }

    // The node, or null when it was inserted since the stamp `since` was given.
    static const Node* unmoved(const Node* node, std::uint64_t since) {
        return node && node->getInsertionStamp() > since ? nullptr : node;
    }

    // Where the node is in the list (looked for near `hint` first), or the list's size.
    static std::size_t indexOf(const std::vector<Node*>& children, const Node* node, std::size_t hint) {
        if (!node) return children.size();
        for (std::size_t at = hint > 0 ? hint - 1 : 0; at < children.size() && at <= hint + 1; ++at) {
            if (children[at] == node) return at;
        }
        const auto found = std::find(children.begin(), children.end(), node);
        return static_cast<std::size_t>(found - children.begin());
    }

    // Levels are reached in order, each below one that matched, and are split off the pattern as
    // they are: a script's pattern of a million slashes costs no more than the levels it reaches.
    const Level& levelAt(std::size_t index) {
        if (index == _levels.size()) {
            const std::size_t slash = _pattern.find('/', _nextLevelStart);
            const bool last = slash == std::string::npos;
            const std::size_t end = last ? _pattern.size() : slash;
            _levels.push_back(
                Level{std::make_unique<NamePattern>(_pattern.substr(_nextLevelStart, end - _nextLevelStart)),
                      last});
            _nextLevelStart = end + 1;
        }
        return _levels[index];
    }

    bool matches(const NamePattern& pattern, const std::string& name) {
        const NamePattern::Match match = pattern.match(name, &_stepsLeft);
        if (match != NamePattern::Match::TooCostly) return match == NamePattern::Match::Yes;
        _ended = true;
        _report->ranOutOfSteps = true;
        BOLT_LOG_WARN(
            "Node::enumerateChildren: matching the name pattern \"%s\" took too many steps "
            "(the budget of one lookup is %zu); the lookup matches no further name",
            pattern.text().c_str(), _budget);
        return false;
    }

    // The search of the levels below `from`, which is never offered itself. The caller keeps `from`
    // alive; the frames above it are the children it holds. Its frames go on the one stack of the
    // lookup, above those of a recursive walk, and are gone when it returns.
    void searchLevelsBelow(const Node* from) {
        std::vector<Frame>& stack = _frames;
        const std::size_t below = stack.size();
        stack.push_back(Frame(from, 0));
        while (stack.size() > below && goingOn()) {
            Frame& top = resumed(stack);
            const Level& level = levelAt(top.level);
            const NamePattern& pattern = *level.pattern;
            Node* child = pattern.valid() ? nextMatch(top, pattern) : nullptr;
            if (!goingOn()) break;
            if (!child) {
                stack.pop_back();
                continue;
            }
            if (!level.last) {
                stack.push_back(Frame(child, top.level + 1));
                continue;
            }
            if (!goingOnBeforeCallback()) break;
            pin(stack);
            ++_report->callbacks;
            if (_callback(child)) _ended = true;
            _inserted = node_tree_detail::lastInsertionStamp != _horizon;
        }
        while (stack.size() > below) stack.pop_back();
    }

    const std::string& _pattern;
    const std::function<bool(Node*)>& _callback;
    std::size_t _stepsLeft;
    const std::size_t _budget;
    LookupReport* _report;
    // The last stamp given when the lookup began: a node stamped after it is not walked. Whether
    // the callback inserted any node yet: until then no stamp need be read.
    const std::uint64_t _horizon;
    bool _inserted = false;
    // Each level's pattern lives on its own: the walk keeps pointers to them while deeper levels
    // are added.
    std::vector<Level> _levels;
    std::size_t _nextLevelStart = 0;
    // The nodes being walked, innermost last: a recursive walk's, and above them those of the level
    // search it runs.
    std::vector<Frame> _frames;
    bool _ended = false;
    static constexpr std::size_t kNamesPerStopCheck = 64;
    std::size_t _namesSinceStopCheck = kNamesPerStopCheck;
};

}  // namespace

LookupReport lookUpNames(const Node& from, const std::string& name,
                         const std::function<bool(Node*)>& callback, std::size_t stepBudget) {
    LookupReport report;
    if (!callback) return report;
    std::string pattern = name;
    const std::size_t length = name.size();
    bool recursive = false;
    if (length >= 3 && name.compare(0, 2, "//") == 0) {
        recursive = true;
        pattern = pattern.substr(2);
    }
    if (length >= 4 && name.compare(length - 3, 3, "/..") == 0) {
        pattern = "[[:alnum:]]+/" + pattern.substr(0, pattern.size() - 3);
    }
    NameSearch search(pattern, callback, stepBudget, &report);
    if (recursive) {
        search.searchRecursively(&from);
    } else {
        search.searchLevels(&from);
    }
    return report;
}

}  // namespace node_name_detail

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    node_name_detail::lookUpNames(*this, name, callback);
}

}  // namespace bolt
