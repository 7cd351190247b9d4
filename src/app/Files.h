// Files of a results folder: written whole or not at all, read back with the
// platform's reason when they cannot be, and a checksum of their bytes.
#pragma once

#include <filesystem>
#include <string>

namespace tess {

// Writes the bytes to `file` whole or not at all: they go to "<file>.tmp~"
// in the same folder, are flushed to the disk, and the temporary then takes
// the file's name, so a crash or a full disk never leaves half a file in
// place of a good one. On failure no temporary is left and EFileError names
// the file and the platform's reason:
//   Cannot create file "<file>". <reason>   (the file cannot be made)
//   Cannot write file "<file>": <reason>    (its bytes cannot be written)
void WriteFileWhole(const std::filesystem::path& file, const std::string& bytes);

// The bytes of a file as they are; EFileError with the reason otherwise.
std::string ReadFileBytes(const std::filesystem::path& file);

// 64-bit FNV-1a of the bytes as 16 lower-case hex digits: identifies a file's
// content in the records of a run (not a protection against tampering).
std::string ContentChecksum(const std::string& bytes);

}  // namespace tess
