// The symbols the program asks the system to draw, read out of its sources, against the simulated
// Mac's library: each one must draw as itself on every macOS the program runs on.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sim_symbol_library.h"
#include "sim/symbol_painter.h"

namespace ombrix {
namespace {
namespace program_symbols_test {

struct Token {
    enum class Kind { identifier, literal, punctuation, other };
    Kind kind;
    std::string text;
};

// The source as tokens: comments, preprocessor lines and character literals left out; a string
// literal's text undecoded (a symbol name holds no escapes).
std::vector<Token> tokenize(const std::string& source) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    bool lineStart = true;
    while (i < source.size()) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (lineStart && c == '#') {
            // A directive, with its continuation lines.
            while (i < source.size() && (source[i] != '\n' || source[i - 1] == '\\')) {
                ++i;
            }
        } else if (c == '/' && next == '/') {
            i = source.find('\n', i);
            i = i == std::string::npos ? source.size() : i;
        } else if (c == '/' && next == '*') {
            i = source.find("*/", i + 2);
            i = i == std::string::npos ? source.size() : i + 2;
        } else if (c == 'R' && next == '"') {
            // A raw literal: R"delimiter( ... )delimiter"
            const std::size_t open = source.find('(', i);
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = source.find(close, open);
            tokens.push_back({Token::Kind::other, ""});
            i = end == std::string::npos ? source.size() : end + close.size();
            lineStart = false;
        } else if (c == '"' || c == '\'') {
            std::string text;
            for (++i; i < source.size() && source[i] != c; ++i) {
                if (source[i] == '\\' && i + 1 < source.size()) {
                    ++i;
                }
                text += source[i];
            }
            ++i;
            tokens.push_back({c == '"' ? Token::Kind::literal : Token::Kind::other, text});
            lineStart = false;
        } else if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_') {
            const bool number = std::isdigit(static_cast<unsigned char>(c)) != 0;
            std::string text;
            // A number keeps its digit separators and suffixes.
            while (i < source.size() &&
                   (std::isalnum(static_cast<unsigned char>(source[i])) != 0 || source[i] == '_' ||
                    (number && (source[i] == '\'' || source[i] == '.')))) {
                text += source[i++];
            }
            tokens.push_back({number ? Token::Kind::other : Token::Kind::identifier, text});
            lineStart = false;
        } else {
            tokens.push_back({Token::Kind::punctuation, std::string(1, c)});
            ++i;
            lineStart = false;
        }
    }
    return tokens;
}

bool namesASymbol(const std::string& identifier) {
    std::string lower;
    for (char c : identifier) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find("symbol") != std::string::npos || lower.find("systemimage") != std::string::npos ||
           lower.find("systemname") != std::string::npos;
}

// A text shaped as a symbol's name: lower-case words and numbers joined by dots ("square.grid.3x3").
bool isSymbolShaped(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string::npos) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'; });
}

// Where a symbol's name goes: the argument or member `index` of a call or braced value of `owner`.
using Slot = std::pair<std::string, int>;

struct Frame {
    char opener = '(';
    std::string owner;       // the function, type or variable the bracket belongs to; empty if none
    std::string valueType;   // for a braced value of a known type, that type
    std::string listOf;      // for a braced list of values of one type, that type
    bool wrapsList = false;  // a `std::array`'s braces, whose first member is the list itself
    std::string function;    // for a function's body, its name
    std::string returnType;  // and the last name of its result's type
    int index = 0;           // the argument or member the walk is in
    // The declaration being read at this level (members of a class, parameters of a function).
    std::vector<const Token*> statement;
    bool isClassBody = false;
    int members = 0;
};

// The name a declaration's tokens declare: the last identifier before an initialiser, provided a
// type stands before it; none for an expression.
std::optional<std::string> declaredName(const std::vector<const Token*>& tokens) {
    std::size_t end = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i]->text == "=") {
            end = i;
            break;
        }
    }
    if (end < 2 || tokens[end - 1]->kind != Token::Kind::identifier) {
        return std::nullopt;
    }
    const Token& before = *tokens[end - 2];
    const bool typed = before.kind == Token::Kind::identifier || before.text == "*" || before.text == "&" ||
                       before.text == ">";
    return typed ? std::optional<std::string>(tokens[end - 1]->text) : std::nullopt;
}

bool isFunctionDeclaration(const std::vector<const Token*>& tokens) {
    int angles = 0;
    for (const Token* token : tokens) {
        if (token->text == "<") {
            ++angles;
        } else if (token->text == ">") {
            --angles;
        } else if (token->text == "(" && angles <= 0) {
            return true;
        }
    }
    return false;
}

// Words whose parenthesis and brace make no function.
const std::set<std::string> kStatements{"if", "for", "while", "switch", "catch"};

const std::set<std::string> kNotMembers{"static",  "using",    "friend", "enum",    "struct",    "class",
                                        "typedef", "template", "public", "private", "protected", "virtual"};

// Walks every source twice: first to learn which parameters and members take a symbol's name, then
// to read the literals placed there.
class SymbolScan {
public:
    void learn(const std::vector<Token>& tokens) { walk(tokens, nullptr); }
    void read(const std::vector<Token>& tokens, std::set<std::string>& names) { walk(tokens, &names); }

private:
    std::set<Slot> slots_;

    // The last identifier of the type before position `at` (`ombrix::StatusLine` gives StatusLine;
    // `std::array<Row, 3>` gives Row, and `array` as its `container`).
    static std::string typeBefore(const std::vector<Token>& tokens, std::size_t at,
                                  std::string* container = nullptr) {
        if (at == 0) {
            return "";
        }
        std::size_t i = at - 1;
        if (tokens[i].text == ">") {
            int depth = 0;
            for (std::size_t j = i;; --j) {
                depth += tokens[j].text == ">" ? 1 : tokens[j].text == "<" ? -1 : 0;
                if (depth == 0) {
                    if (container != nullptr && j > 0) {
                        *container = tokens[j - 1].text;
                    }
                    // The first argument's last identifier.
                    std::string last;
                    for (std::size_t k = j + 1; k < i && tokens[k].text != ","; ++k) {
                        if (tokens[k].kind == Token::Kind::identifier) {
                            last = tokens[k].text;
                        }
                    }
                    return last;
                }
                if (j == 0) {
                    return "";
                }
            }
        }
        return tokens[i].kind == Token::Kind::identifier ? tokens[i].text : "";
    }

    // The enclosing function's frame, if any.
    static const Frame* enclosingFunction(const std::vector<Frame>& frames) {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            if (!it->function.empty()) {
                return &*it;
            }
        }
        return nullptr;
    }

    Frame open(const std::vector<Token>& tokens, std::size_t at, const std::vector<Frame>& frames) const {
        Frame frame;
        frame.opener = tokens[at].text[0];
        std::size_t i = at;
        const auto before = [&](std::size_t k) -> const Token* { return k == 0 ? nullptr : &tokens[k - 1]; };
        const Token* previous = before(i);
        if (frame.opener == '[' || previous == nullptr) {
            return frame;
        }
        if (frame.opener == '(') {
            if (previous->kind == Token::Kind::identifier && kStatements.count(previous->text) == 0) {
                frame.owner = previous->text;
            }
            return frame;
        }
        // A brace: a class body, a function's body, a value of a named type, a variable's value, or a
        // member of a list.
        bool bracketed = false;
        if (previous->text == "=") {
            i -= 1;
            previous = before(i);
        }
        while (previous != nullptr && (previous->text == "]" || previous->text == "[")) {
            bracketed = true;
            --i;
            previous = before(i);
        }
        if (previous == nullptr) {
            return frame;
        }
        if (previous->kind == Token::Kind::identifier && previous->text == "return") {
            if (const Frame* function = enclosingFunction(frames)) {
                frame.valueType = function->returnType;
            }
            return frame;
        }
        if (previous->kind == Token::Kind::identifier) {
            // `Type{`, `Type name{`, `Type name[] = {`, `std::vector<Type> name{`.
            frame.owner = previous->text;
            std::string container;
            const std::string type = typeBefore(tokens, i - 1, &container);
            if (bracketed || !container.empty()) {
                frame.listOf = type;
                frame.wrapsList = container == "array";
            } else {
                frame.valueType = type;
            }
            // A class body: `struct Name {`, `struct Name final : Base {`.
            for (std::size_t k = i - 1; k-- > 0;) {
                const std::string& text = tokens[k].text;
                if (text == ";" || text == "{" || text == "}" || text == ")") {
                    break;
                }
                if (text == "struct" || text == "class") {
                    frame.isClassBody = true;
                    frame.owner = tokens[k + 1].text;
                    frame.valueType.clear();
                    break;
                }
            }
            return frame;
        }
        if (previous->text == ")" || previous->text == "const" || previous->text == "override" ||
            previous->text == "noexcept") {
            // A function's body: find its name before the parameters.
            std::size_t k = i - 1;
            while (k > 0 && tokens[k].text != ")") {
                --k;
            }
            for (int depth = 0; k > 0; --k) {
                depth += tokens[k].text == ")" ? 1 : tokens[k].text == "(" ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            if (k > 0 && tokens[k - 1].kind == Token::Kind::identifier &&
                kStatements.count(tokens[k - 1].text) == 0) {
                frame.function = tokens[k - 1].text;
                std::size_t name = k - 1;
                while (name >= 2 && tokens[name - 1].text == ":" && tokens[name - 2].text == ":") {
                    name -= 3;  // a member defined outside its class: the class name is no type
                }
                frame.returnType = typeBefore(tokens, name);
            }
            return frame;
        }
        // A member of a braced list is a value of the list's type.
        if (!frames.empty() && (previous->text == "{" || previous->text == ",")) {
            const Frame& parent = frames.back();
            if (parent.wrapsList && previous->text == "{") {
                frame.listOf = parent.listOf;
            } else {
                frame.valueType = parent.listOf;
            }
        }
        return frame;
    }

    // Ends the declaration read so far at this level: a parameter or member that takes a symbol's name
    // makes a slot.
    void endStatement(Frame& frame) {
        if (!frame.statement.empty() && !frame.owner.empty()) {
            const bool member = frame.isClassBody;
            const bool skipped = member && (kNotMembers.count(frame.statement.front()->text) != 0 ||
                                            isFunctionDeclaration(frame.statement));
            if (!skipped) {
                const std::optional<std::string> name = declaredName(frame.statement);
                const int index = member ? frame.members : frame.index;
                if (name && namesASymbol(*name)) {
                    slots_.insert({frame.owner, index});
                }
                if (member && name) {
                    ++frame.members;
                }
            }
        }
        frame.statement.clear();
    }

    bool takesSymbol(const Frame& frame) const {
        return namesASymbol(frame.owner) || slots_.count({frame.owner, frame.index}) != 0 ||
               slots_.count({frame.valueType, frame.index}) != 0;
    }

    // The owner and slot of a literal at `at`: the variable it initialises or the bracket it stands in.
    void place(const std::vector<Token>& tokens, std::size_t at, const std::vector<Frame>& frames,
               std::set<std::string>& names) const {
        for (std::size_t k = at; k-- > 0;) {
            const std::string& text = tokens[k].text;
            // An assignment, not a comparison (`==`).
            if (tokens[k].kind == Token::Kind::punctuation && text == "=" && tokens[k + 1].text != "=" &&
                k > 0 && tokens[k - 1].kind == Token::Kind::identifier) {
                if (namesASymbol(tokens[k - 1].text)) {
                    names.insert(tokens[at].text);
                }
                return;
            }
            if (tokens[k].kind == Token::Kind::identifier && text == "return") {
                const Frame* function = enclosingFunction(frames);
                if (function != nullptr && namesASymbol(function->function)) {
                    names.insert(tokens[at].text);
                }
                return;
            }
            if (tokens[k].kind == Token::Kind::punctuation &&
                (text == "(" || text == "{" || text == "[" || text == "," || text == ";" || text == "}")) {
                break;
            }
        }
        if (!frames.empty() && takesSymbol(frames.back())) {
            names.insert(tokens[at].text);
        }
    }

    void walk(const std::vector<Token>& tokens, std::set<std::string>* names) {
        std::vector<Frame> frames{Frame{}};
        for (std::size_t at = 0; at < tokens.size(); ++at) {
            const Token& token = tokens[at];
            const std::string& text = token.text;
            if (token.kind == Token::Kind::punctuation && (text == "(" || text == "{" || text == "[")) {
                frames.back().statement.push_back(&token);
                frames.push_back(open(tokens, at, frames));
                continue;
            }
            if (token.kind == Token::Kind::punctuation && (text == ")" || text == "}" || text == "]")) {
                if (frames.size() > 1) {
                    if (frames.back().opener == '(') {
                        endStatement(frames.back());
                    }
                    frames.pop_back();
                }
                Frame& frame = frames.back();
                frame.statement.push_back(&token);
                // A function defined in a class body ends its declaration without a semicolon.
                if (text == "}" && frame.isClassBody && isFunctionDeclaration(frame.statement)) {
                    frame.statement.clear();
                }
                continue;
            }
            Frame& frame = frames.back();
            if (token.kind == Token::Kind::punctuation && (text == "," || text == ";")) {
                if (frame.opener == '(' || frame.isClassBody) {
                    endStatement(frame);
                }
                frame.statement.clear();
                frame.index += text == "," ? 1 : 0;
                continue;
            }
            if (token.kind == Token::Kind::punctuation && text == ":" && frame.isClassBody &&
                frame.statement.size() == 1 && kNotMembers.count(frame.statement.front()->text) != 0) {
                frame.statement.clear();  // an access label
                continue;
            }
            frame.statement.push_back(&token);
            if (names != nullptr && token.kind == Token::Kind::literal && isSymbolShaped(text)) {
                place(tokens, at, frames, *names);
            }
        }
    }
};

std::vector<std::vector<Token>> programSources() {
    // The simulated Mac and the host that runs it are not the program.
    const std::filesystem::path sources(OMBRIX_SOURCE_DIR);
    std::vector<std::vector<Token>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
        const std::filesystem::path& path = entry.path();
        const std::string top = path.lexically_relative(sources).begin()->string();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") ||
            top == "sim" || top == "host") {
            continue;
        }
        std::ifstream file(path);
        files.push_back(
            tokenize(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>())));
    }
    return files;
}

std::set<std::string> namesIn(const std::vector<std::vector<Token>>& files) {
    SymbolScan scan;
    for (const std::vector<Token>& tokens : files) {
        scan.learn(tokens);
    }
    std::set<std::string> names;
    for (const std::vector<Token>& tokens : files) {
        scan.read(tokens, names);
    }
    return names;
}

std::set<std::string> namesIn(const std::string& source) {
    return namesIn(std::vector<std::vector<Token>>{tokenize(source)});
}

TEST(ProgramSymbolsTest, TheScanFindsANameInEachPlaceTheProgramPutsOne) {
    struct Case {
        const char* place;
        const char* source;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {"a view's symbol",
         R"(auto v = ui::symbol("plus"); auto w = ui::symbol(on ? "eye" : "eye.slash");)",
         {"plus", "eye", "eye.slash"}},
        {"a constant named for it",
         R"(static constexpr const char* kWarningSymbol = "exclamationmark.triangle";)",
         {"exclamationmark.triangle"}},
        {"a list named for it",
         R"(const char* const kStatusSymbols[] = {"wifi", "switch.2"};)",
         {"wifi", "switch.2"}},
        {"a function's parameter",
         R"(View label(const std::string& symbolName, std::string title);
            View v = label("gearshape", localized("general.title"));)",
         {"gearshape"}},
        {"a member of a value",
         R"(struct FactRow { std::string symbol; std::string text; View body() const { return {}; } };
            FactRow{"square.stack", "side.effect"};)",
         {"square.stack"}},
        {"a member after a function defined in the class",
         R"(struct Line { View body() const { return x; } std::string text; std::string symbol; };
            Line notActive() { return {localized("Not active"), "minus.circle"}; })",
         {"minus.circle"}},
        {"a table of values",
         R"(struct TabTexts { const char* rawValue; const char* title; const char* symbolName; };
            constexpr std::array<TabTexts, 2> kTexts{{{"general", "General", "gearshape"},
                                                       {"panel", "Panel", "square.grid.3x3"}}};)",
         {"gearshape", "square.grid.3x3"}},
        {"a function named for it",
         R"(const char* placeholderSymbol(Tile tile) { switch (tile) { default: return "star"; } })",
         {"star"}},
        {"nowhere a symbol goes",
         R"(// ui::symbol("comment")
            auto key = localized("names.symbol.unavailable"); auto id = "com.apple.controlcenter";
            #define X "macro"
            if (const char* symbol = pick(); lowercased(key) == "w") { return key == "f"; }
            struct Tab { const char* rawValue; const char* symbol; };
            Tab t{"general", R"x(raw "text")x"};)",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(namesIn(c.source), c.names);
    }
}

TEST(ProgramSymbolsTest, EverySymbolTheProgramDrawsIsInTheLibraryOfEveryMacOSItRunsOn) {
    const std::set<std::string> names = namesIn(programSources());
    // The scan read the program's symbols at all: the Settings toolbar's, the onboarding's, the
    // curated table's.
    for (const char* known : {"gearshape", "square.grid.3x3", "accessibility", "bubble.left"}) {
        EXPECT_EQ(names.count(known), 1u) << known;
    }
    const OSVersion supported[] = {{15, 0, 0}, {15, 4, 0}, {26, 0, 0}, {27, 0, 0}};
    for (const std::string& name : names) {
        if (!SymbolPainter::hasSymbol(name)) {
            ADD_FAILURE() << '"' << name
                          << "\" has no drawing, so the simulated Mac shows a placeholder for it";
            continue;
        }
        for (const OSVersion& version : supported) {
            EXPECT_TRUE(SimSymbolLibrary(version).hasSymbol(name))
                << "the program asks for \"" << name << "\", which macOS " << version.text()
                << " lacks: it must choose a name that is there";
        }
    }
}

}  // namespace program_symbols_test
}  // namespace
}  // namespace ombrix
