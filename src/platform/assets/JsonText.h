#pragma once
// Authored JSON text, checked before it is turned into a document. Every asset file goes through
// here, so no file can make a loader recurse without bound or smuggle in a number no field can
// hold: the document builder itself copes with any depth, but copying, saving and the object
// loader walk a document recursively, and a scene nested thirty thousand objects deep would
// overflow the stack in them.
//
// Limits (an error names the file and the JSON path where the limit is passed):
//   kMaxJsonDepth   objects and arrays inside one another, in all
//   kMaxArrayDepth  arrays directly inside arrays ([[[...]]]); no field type needs more than two
//   kMaxChildDepth  levels of "children" in a scene or template (checked by the object loader)
// Numbers too large for a double (1e999) are errors too, not a library exception.

#include <nlohmann/json.hpp>

#include <string>

namespace jw {

constexpr int kMaxJsonDepth = 1024;
constexpr int kMaxArrayDepth = 64;
constexpr int kMaxChildDepth = 256;

// Throws AssetError "<file>: <json path>: <what>" when `text` is not JSON or passes a limit.
void checkJsonText(const std::string& text, const std::string& file);

// checkJsonText, then the document.
template <class J> J parseJsonText(const std::string& text, const std::string& file) {
    checkJsonText(text, file);
    return J::parse(text);
}

} // namespace jw
