#pragma once
// The converter's one message sink.

#include <initializer_list>
#include <string>
#include <string_view>

// Writes one message, followed by one newline.
//  - A log name shorter than two characters: to the standard error stream,
//    flushed at once.
//  - Otherwise to the log file, opened for this message alone: truncated when
//    `start` is set (the first message of a run), appended to otherwise. Every
//    newline written to the file is CR LF. A file that cannot be opened drops
//    the message without notice.
void log_message(const std::string& log_name, std::string_view message, bool start = false);

// From now on the log never writes into the file that `name` is now (the same
// device and inode, whatever name, hard link or symlink reaches it): a log
// file that turns out to be that file counts as one that cannot be opened.
// Nothing is kept off when `name` does not exist.
void log_keep_off(const std::string& name);

// Fills the %s and %d fields of a message template, left to right, with the
// given texts: fill_message("IN-NAME(%s) is not exist !", {name}).
std::string fill_message(std::string_view tmpl, std::initializer_list<std::string_view> fields);
