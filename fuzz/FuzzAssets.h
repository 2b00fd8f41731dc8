#pragma once
// The fuzz targets' asset folder: a temporary mirror of the shipped assets/ (links to every file)
// where one file is rewritten with each input, so that references from the input to shipped
// materials, templates and sprites resolve as they would in the game.

#include <cstddef>
#include <cstdint>
#include <string>

namespace jw::fuzz {

// Makes the mirror (once), points the engine at it and silences the log's echo. Every target's
// LLVMFuzzerInitialize (defined with this) calls it.
void setUp();
// Writes the input over `rel` in the mirror and forgets every cached file.
void put(const std::string& rel, const uint8_t* data, size_t size);
// A fresh folder of its own for targets that read outside the assets (the settings).
const std::string& scratchDir();

} // namespace jw::fuzz
