#pragma once
// Report of the preset re-save tool and the printf-style formatter it uses.
#include <string>
#include <vector>

// The report text of the last run: unreadable files, files of a wrong type, files that were
// refused or could not be written, and per preset the files it refers to that are missing.
extern std::string s_missingPerPreset;
// Every missing file name and every referenced file name of the last run, in order.
extern std::vector<std::string> s_missing;
extern std::vector<std::string> s_used;
// Tempo header cell of the last preset file analysed; -1 before the first.
extern float lastBpm;

// The formatted text, however long.
std::string sprintfSTD(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The loader's callback of a re-save: takes the tempo and the file lists of the loaded chunk.
void chunkanalyse(void* chunk);

// Per-file steps of the two walks; engine is the TQUniClient.
void __chunk2chunk(const char* path, void* engine);
void __chunk2chunkLayer1(const char* path, void* engine);
