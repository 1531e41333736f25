#pragma once
// The converter's one message sink.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "file_identity.h"

// Writes one message, followed by one newline.
//  - A log name shorter than two characters: to the standard error stream,
//    flushed at once.
//  - Otherwise to the log file, opened for this message alone: truncated when
//    `start` is set (the first message of a run), appended to otherwise. Every
//    newline written to the file is CR LF. A file that cannot be opened drops
//    the message without notice; so does a FIFO without a reader (the open
//    never waits for one) and a write that fails (a full disk, a pipe whose
//    reader has gone).
// A message needs no memory of its own, whatever its length, so none is ever
// lost for lack of it.
void log_message(const std::string& log_name, std::string_view message, bool start = false);

// The same for a message formed from a template: its %s and %d fields are
// filled, left to right, with `fields` (fill_message's text).
void log_message(const std::string& log_name, std::string_view tmpl,
                 std::initializer_list<std::string_view> fields, bool start = false);

// The file the log writes into now (symlinks followed); none when messages go
// to the standard error stream or the log file does not exist.
std::optional<FileIdentity> log_file_identity(const std::string& log_name);

// From now on the log never writes into `file` (the same device and inode,
// whatever name, hard link or symlink reaches it): a log file that turns out
// to be that file counts as one that cannot be opened. It replaces what was
// kept off before, the deck's file included; none keeps nothing off. This is
// the model file.
void log_keep_off(const std::optional<FileIdentity>& file);

// Keeps the log off the open deck's `file` too, besides the model file. One
// deck is open at a time: it replaces the deck's file kept off before.
void log_keep_off_deck(const FileIdentity& file);

// Fills the %s and %d fields of a message template, left to right, with the
// given texts: fill_message("IN-NAME(%s) is not exist !", {name}). A field
// beyond the texts stays as written.
std::string fill_message(std::string_view tmpl, std::initializer_list<std::string_view> fields);
