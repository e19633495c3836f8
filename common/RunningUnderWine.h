#pragma once

namespace Quillmark {

// Whether the program runs under Wine, which some platform calls need told apart: Wine's ntdll
// exports its version, Windows' does not.
//
// Threads: any.
bool RunningUnderWine();

} // namespace Quillmark
