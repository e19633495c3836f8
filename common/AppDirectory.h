#pragma once

#include <string>

// The program's folder, with a trailing backslash. Every image path of the widgets, bars and
// tips is this folder followed by "Resources\" and the file name.
//
// Threads: stored once on the user-interface thread during start-up, before any other thread
// of the program runs; read afterwards from any thread.
namespace Quillmark {

// Stores the folder of the program file: its full path up to and including the last
// backslash (empty when there is none). Paths of any length are kept whole.
void StoreAppDirectory();

// A copy of the stored folder; empty before StoreAppDirectory ran.
std::wstring GetAppDirectory();

} // namespace Quillmark
