// The file layer under every load and save: the program-wide handles, the
// directory search, and thin checked wrappers around stdio. Every operation
// passes through one counter, so tests can make the n-th operation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The one handle that the load and the save use for "gp.exe" and "pado.dta"
// in turn, and the name file's handle; exitwithcode closes them.
extern std::FILE* gamefile;
extern std::FILE* namefile;
// The name file as given on the command line, for the exit messages.
extern std::string namefilepath;

// The directory search: finds a regular file in the current directory whose
// name matches, ignoring case as the game's own system did (an exact match is
// preferred). Returns false when there is none; fills the name found and its size.
bool findfile(const char* name, std::string& found, int32_t& size_bytes);

// Each returns false (or nullptr) on failure; a read or write fails unless it
// moves the whole item.
std::FILE* fileopen(const char* path, const char* mode);
bool fileseek(std::FILE* file, long offset);
bool fileread(std::FILE* file, void* buffer, std::size_t size);
bool filewrite(std::FILE* file, const void* buffer, std::size_t size);
// Flushes the stream and asks the system to put it on disk.
bool filesync(std::FILE* file);
bool fileclose(std::FILE*& file);

// Creates a new, empty file for writing beside path, under a temporary name
// that no other file has; fills temppath. nullptr on failure.
std::FILE* filecreatetemp(const std::string& path, std::string& temppath);
// Puts from in place of to in one step: readers see the old file or the new.
bool filereplace(const std::string& from, const std::string& to);
bool fileremove(const std::string& path);

// Test seam: the n-th file operation from now (1 = the next) fails; 0 disarms.
void failfileoperation(int n);
// Number of file operations made so far.
int fileoperationcount();
