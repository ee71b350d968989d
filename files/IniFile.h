// Text configuration files of sections and entries:
//
//   # comment
//   [net]
//   port = 4001
//   hosts = 192.168.0.111, +
//           192.168.0.112
//
// A line is read up to 512 characters (the rest of a longer line is passed over: a long
// comment stays one comment, an entry on a long line is too long, a header on one is
// malformed); lines are trimmed of blanks (' ' only); "#" opens a comment line; "[name]"
// is a section header; an entry is a key, "=" and a value, and an entry line ending in
// "+" goes on in the next line. Results are the codes below.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vesko {

enum IniResult : int {
  kIniOk = 0,
  kIniNoSection = -1,
  kIniNoKey = -2,
  kIniCannotRead = -10,
  kIniCannotWrite = -11,  // the temporary file or the destination cannot be opened
  kIniReadError = -12,
  kIniWriteError = -13,
  kIniMalformed = -14,   // a header without its "]", an entry without "=" or with an empty key
  kIniEntryTooLong = -22,  // an entry longer than 512 characters, continued or on one line
};

inline constexpr std::size_t kIniLineMax = 512;

// Where the last IniReadKey on this thread found things (lines numbered from 1): the
// section's header, the first line of the entry last examined and its number of lines.
extern thread_local int g_nIniSectionLine;
extern thread_local int g_nIniKeyLine;
extern thread_local int g_nIniEntryLines;

// 0 and the value; kIniNoSection, kIniNoKey, kIniCannotRead, kIniReadError, kIniMalformed,
// kIniEntryTooLong.
int IniReadKey(const std::string& file, const std::string& section, const std::string& key,
               std::string& value);
// Replaces the entry (all its lines) by "key=value", adds it after the section's header
// when missing, or appends the section and the entry at the end. Every other byte of the
// file stays as it was; the new file is written beside it and renamed into place, so a
// failure leaves the old file whole. What would not read back as written (a line break
// in the section, key or value; an empty key, one with "=" or blanks around it, or one
// starting with "#" or "["; blanks around the value or a value ending in "+"; an entry
// longer than one line read) is refused with kIniMalformed and the file left alone.
int IniWriteKey(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value);
// 1 when the call above returned 0, else 0.
int IniReadKeyOk(const std::string& file, const std::string& section, const std::string& key,
                 std::string& value);
int IniWriteKeyOk(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value);

// Number of sections (names in file order); kIniCannotRead, kIniReadError, kIniMalformed.
int IniListSections(const std::string& file, std::vector<std::string>& names);
// Number of keys of the section, continued entries included; kIniNoSection and the
// failures above, kIniEntryTooLong.
int IniListKeys(const std::string& file, const std::string& section,
                std::vector<std::string>& keys);

// Copies the file byte for byte. 0; kIniCannotRead (source), kIniCannotWrite
// (destination), kIniReadError, kIniWriteError.
int CopyTextFile(const std::string& source, const std::string& destination);

// Reads one line of at most maxChars characters: a carriage return is dropped, a line
// feed or a 0 byte ends the line unstored, a form feed or a Ctrl-Z ends it stored as its
// last character; a longer line is cut and its rest is the next line (a line of exactly
// maxChars ends with its own line end, as a shorter one does). Characters stored;
// -1 at the end of the file before any character; -2 on a read error.
int ReadConfigLine(std::FILE* file, std::string& line, std::size_t maxChars = kIniLineMax);

// Splits "key = value": the key trimmed of blanks, the value without its
// leading blanks and tabs. 1; 0 for a blank line; -1 when the line starts with the
// separator; -2 without one.
int SplitKeyValue(const std::string& line, std::string& key, std::string& value);
int SplitColonPair(const std::string& line, std::string& key, std::string& value);
// 1 after writing "key:value" into the (emptied) buffer; 0 when the key or value is empty.
int JoinColonPair(std::string& buffer, const std::string& key, const std::string& value);

void TrimLeftBlanks(std::string& text);
void TrimRightBlanks(std::string& text);

}  // namespace vesko
