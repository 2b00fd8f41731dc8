/*
 * Refuses text that is malformed, nested too deeply or holds an out-of-range number, by throwing
 * an AssetError that names the file. The JSON library's parser drives the checker through
 * callbacks: opening a container pushes a level, and each finished value advances the index of the
 * array around it. A callback that returns false ends the parse, with the reason left in the
 * checker for checkJsonText to throw.
 */
#include "platform/assets/JsonText.h"

#include "platform/assets/Assets.h"

#include <vector>

namespace jw {
namespace {

// Walks the text once without building anything, keeping only the path to where it is, so a
// refusal can say where.
class Checker {
public:
    using Json = nlohmann::json;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(Json::number_integer_t) { return value(); }
    bool number_unsigned(Json::number_unsigned_t) { return value(); }
    bool number_float(Json::number_float_t, const std::string&) { return value(); }
    bool string(std::string&) { return value(); }
    bool binary(Json::binary_t&) { return value(); }
    // Arrives after its object was opened, so the stack is not empty here.
    bool key(std::string& k) {
        stack_.back().key = k;
        return true;
    }
    bool start_object(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(true); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& ex) {
        if (ex.id == 406) { // the lexer read a number that no double holds
            fail("number out of range (" + token + ")");
            return false;
        }
        std::string what = ex.what();
        // Drops the library's own prefix, such as "[json.exception.parse_error.101] ", and keeps
        // the readable rest.
        if (const size_t p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
            what = what.substr(p + 2);
        error_ = "not valid JSON (" + what + ")";
        return false;
    }

    const std::string& error() const { return error_; }

private:
    struct Level {
        bool array = false;
        size_t index = 0; // arrays: the element being read
        std::string key;  // objects: the member being read
    };

    // Counts after the value is complete, so while the third element is being read the index is 2.
    bool value() {
        if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
        return true;
    }
    // Both limits are tested before the push, so a refusal names the place of the container being
    // opened.
    bool open(bool array) {
        if (int(stack_.size()) >= kMaxJsonDepth) {
            fail("nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
            return false;
        }
        if (array) {
            // Counts the new array plus the unbroken run of arrays around it. An object in between
            // ends the run: in [[{"a": [ the last array counts as 1.
            int run = 1;
            for (auto it = stack_.rbegin(); it != stack_.rend() && it->array; ++it) ++run;
            if (run > kMaxArrayDepth) {
                fail("arrays nested more than " + std::to_string(kMaxArrayDepth) + " deep");
                return false;
            }
        }
        stack_.push_back({array, 0, {}});
        return true;
    }
    bool close() {
        // The pop comes first, so the closed container counts as one value of its parent: in
        // [[1,2],3] the outer index becomes 1 once the inner array ends.
        stack_.pop_back();
        return value();
    }
    // Spells the open levels as a path: element 1 of the array under "a/b" gives "/a~1b/1". At the
    // top level the path is empty and "/" stands in.
    void fail(const std::string& what) {
        std::string path;
        for (const Level& l : stack_) {
            path += '/';
            if (l.array) {
                path += std::to_string(l.index);
                continue;
            }
            for (char c : l.key) { // JSON pointer escapes
                if (c == '~') path += "~0";
                else if (c == '/') path += "~1";
                else path += c;
            }
        }
        error_ = (path.empty() ? std::string("/") : shortenJsonPath(path)) + ": " + what;
    }

    std::vector<Level> stack_;
    std::string error_;
};

} // namespace

void checkJsonText(const std::string& text, const std::string& file) {
    Checker c;
    if (nlohmann::json::sax_parse(text, &c) && c.error().empty()) return;
    throw AssetError(file + ": " + (c.error().empty() ? std::string("not valid JSON") : c.error()));
}

} // namespace jw
