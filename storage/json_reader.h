#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

// The JSON text of an import file read into a document, within the bounds a
// real export keeps to.
namespace korvane::json_io {

// Throws ImportError when the text is not one JSON document, goes on after
// it, nests deeper than max_import_depth or gives a key twice in one object.
// The depth is checked before each container is built, so a file of nothing
// but brackets costs no memory.
nlohmann::json read_document(std::string_view text);

} // namespace korvane::json_io
