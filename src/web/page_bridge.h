#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The program's side of the page: every call into the page's script goes
// through here. The script answers through the functions of
// Module.keldraneHost, which page.js defines.
namespace keldrane::page {

// Hands terminal bytes to the widget, which draws them.
void writeToWidget(std::string_view bytes);

// Copies into buffer what the widget typed since the last call, at most
// capacity bytes; returns how many.
std::size_t takeTypedBytes(char* buffer, std::size_t capacity);

// Whether the widget has typed bytes that were not taken yet.
bool hasTypedBytes();

// Suspends the program until the widget types something or the timeout passes
// (a negative timeout: until it types). The browser runs meanwhile; nothing
// polls.
void awaitTyping(std::chrono::milliseconds timeout);

// Suspends the program for the duration, the browser running meanwhile.
void sleepFor(std::chrono::milliseconds duration);

// Gives the browser one turn (its events, a frame), then goes on: for work
// that takes long without waiting, such as a paste of megabytes.
void yieldToPage();

// A value of the page's query string (?NAME=value), as UTF-8 bytes; none when
// the name is absent.
std::optional<std::string> querySetting(std::string_view name);

// Adds UTF-8 text to the printer copy that the page offers as a download.
void appendPrinterText(std::string_view text);

}  // namespace keldrane::page
